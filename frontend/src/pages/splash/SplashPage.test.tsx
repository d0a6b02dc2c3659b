// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeRuntime } from '../testing/fakeRuntime';
import { SplashPage } from './SplashPage';
import { progressPercent } from './updateProgress';

type ProgressSink = (event: unknown) => void;

let runtime: FakeRuntime;

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function root(): HTMLElement {
  return document.querySelector('.ov-splash-root') as HTMLElement;
}

async function mount() {
  render(<SplashPage />);
  await advance(0);
}

function setOnline(online: boolean) {
  vi.spyOn(window.navigator, 'onLine', 'get').mockReturnValue(online);
}

/** An update whose download the test drives by hand. */
function offerUpdate() {
  const download: { sink?: ProgressSink; finish?: () => void; fail?: (e: unknown) => void } = {};
  runtime.on('plugin:updater|check', () => ({ rid: 7, currentVersion: '1.11.0', version: '1.12.0', date: null, body: null }));
  runtime.on('plugin:updater|download_and_install', (args) => {
    download.sink = args.onEvent as ProgressSink;
    return new Promise((resolve, reject) => {
      download.finish = () => resolve(null);
      download.fail = reject;
    });
  });
  return download;
}

beforeEach(() => {
  vi.useFakeTimers();
  runtime = new FakeRuntime()
    .on('plugin:app|version', () => '1.11.0')
    .on('plugin:updater|check', () => null)
    .on('reveal_main_window', () => null)
    .on('retry_main_window', () => null)
    .on('relaunch_app', () => null)
    .on('main_window_ready', () => false)
    .install();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  FakeRuntime.uninstall();
});

describe('splash timeline', () => {
  it.each([
    ['finished before the page listened', true, 'is-exit', 1],
    ['still loading', false, 'is-ready', 0],
  ])('asks once it listens whether main has already loaded: %s', async (_case, ready, phase, reveals) => {
    runtime.on('main_window_ready', () => ready);
    await mount();
    await advance(980 + 360);
    expect(root().className).toContain(phase);
    expect(runtime.invoked('reveal_main_window')).toBe(reveals);
  });

  it('exits at 980 ms after an early ready and reveals main 360 ms later', async () => {
    await mount();
    expect(root().className).toContain('is-reveal');
    await advance(200);
    runtime.fire('orvane://main-ready');
    await advance(320);
    expect(root().className).toContain('is-ready');
    expect(screen.getByText('Preparing workspace \u00b7 v1.11.0')).toBeTruthy();
    await advance(459);
    expect(root().className).not.toContain('is-exit');
    await advance(1);
    expect(root().className).toContain('is-exit');
    await advance(359);
    expect(runtime.invoked('reveal_main_window')).toBe(0);
    await advance(1);
    expect(runtime.invoked('reveal_main_window')).toBe(1);
  });

  it('exits at once on a late ready, and a second ready during the fade starts no second exit', async () => {
    await mount();
    await advance(3000);
    runtime.fire('orvane://main-ready');
    await advance(0);
    expect(root().className).toContain('is-exit');
    await advance(200);
    runtime.fire('orvane://main-ready');
    await advance(1000);
    expect(runtime.invoked('reveal_main_window')).toBe(1);
  });

  it('reveals main at the deadline while the web view is online, ready or not', async () => {
    setOnline(true);
    await mount();
    await advance(6999);
    expect(root().className).not.toContain('is-exit');
    await advance(361);
    expect(runtime.invoked('reveal_main_window')).toBe(1);
  });

  it('waits offline at the deadline, retries without a new deadline, and still leaves on a later ready', async () => {
    setOnline(false);
    await mount();
    await advance(7000);
    expect(screen.getByText('Waiting for Workspace Console')).toBeTruthy();
    expect(document.querySelector('code')?.textContent).toBe('console.orvane.app');

    fireEvent.click(screen.getByText('Open Console Window'));
    await advance(0);
    expect(runtime.invoked('reveal_main_window')).toBe(1);
    expect(screen.getByText('Waiting for Workspace Console')).toBeTruthy();

    fireEvent.click(screen.getByText('Retry Connection'));
    await advance(0);
    expect(runtime.invoked('retry_main_window')).toBe(1);
    expect(root().className).toContain('is-ready');
    await advance(20_000);
    expect(root().className).toContain('is-ready');

    runtime.fire('orvane://main-ready');
    await advance(360);
    expect(runtime.invoked('reveal_main_window')).toBe(2);
  });

  it('switches to the bridge route from the waiting screen', async () => {
    setOnline(false);
    await mount();
    await advance(7000);
    fireEvent.click(screen.getByText('Local Bridge'));
    expect(window.location.hash).toBe('#/bridge');
    window.location.hash = '';
  });

  it('stops listening and cancels its timers when taken down', async () => {
    await mount();
    expect(runtime.listenerCount('orvane://main-ready')).toBe(1);
    cleanup();
    expect(runtime.listenerCount('orvane://main-ready')).toBe(0);
    await advance(10_000);
    expect(runtime.invoked('reveal_main_window')).toBe(0);
  });
});

describe('splash update', () => {
  it('calls the exit back when an install starts during the fade', async () => {
    const download = offerUpdate();
    await mount();
    expect(screen.getByText('Update v1.12.0 ready')).toBeTruthy();
    runtime.fire('orvane://main-ready');
    await advance(1000);
    expect(root().className).toContain('is-exit');
    fireEvent.click(screen.getByText('Install & Restart'));
    await advance(400);
    expect(root().className).toContain('is-ready');
    expect(runtime.invoked('reveal_main_window')).toBe(0);
    expect(screen.getByText('Installing v1.12.0 (0%)')).toBeTruthy();
    expect(screen.getByText('Installing update (0%)')).toBeTruthy();
    expect(screen.queryByText('Install & Restart')).toBeNull();

    download.sink?.({ event: 'Started', data: { contentLength: 1000 } });
    download.sink?.({ event: 'Progress', data: { chunkLength: 335 } });
    await advance(0);
    expect(screen.getByText('Installing v1.12.0 (34%)')).toBeTruthy();
    download.sink?.({ event: 'Finished' });
    download.finish?.();
    await advance(0);
    expect(runtime.invoked('relaunch_app')).toBe(1);
    expect(screen.getByText('Installing v1.12.0 (100%)')).toBeTruthy();
  });

  it('holds off both the exit and the waiting screen while installing at the deadline', async () => {
    setOnline(false);
    offerUpdate();
    await mount();
    fireEvent.click(screen.getByText('Install & Restart'));
    await advance(8000);
    expect(root().className).toContain('is-ready');
    expect(screen.queryByText('Waiting for Workspace Console')).toBeNull();
    expect(runtime.invoked('reveal_main_window')).toBe(0);
  });

  it.each([
    ['the updater\'s own text', 'The update could not be saved to disk.', 'The update could not be saved to disk.'],
    ['an error object\'s message', new Error('Disk full'), 'Disk full'],
    ['the fixed text for an empty reason', '  ', 'Update installation failed.'],
    ['the fixed text for a failure without text', { code: 28 }, 'Update installation failed.'],
  ])('a failed install shows %s, then Continue begins the exit', async (_name, failure, shown) => {
    const download = offerUpdate();
    await mount();
    fireEvent.click(screen.getByText('Install & Restart'));
    await advance(0);
    download.fail?.(failure);
    await advance(0);
    expect(screen.getByText(shown)).toBeTruthy();
    expect(screen.getByText('Preparing workspace \u00b7 v1.11.0')).toBeTruthy();
    fireEvent.click(screen.getByText('Continue'));
    await advance(360);
    expect(runtime.invoked('reveal_main_window')).toBe(1);
    expect(screen.getByText('Retry Update')).toBeTruthy();
  });
});

describe('an install the page did not start', () => {
  /** The program already installs (or has installed) the release when the page comes up, as after its renderer
   * ended mid-install: the check says so, and download_and_install joins that install. */
  function installUnderWay(state: 'running' | 'done') {
    const download = offerUpdate();
    runtime.on('plugin:updater|check', () => ({
      rid: 8,
      currentVersion: '1.11.0',
      version: '1.12.0',
      date: null,
      body: null,
      installState: state,
    }));
    if (state === 'done') runtime.on('plugin:updater|download_and_install', () => null);
    return download;
  }

  it('joins a running install, offers no second one, and relaunches when it ends', async () => {
    setOnline(true);
    const download = installUnderWay('running');
    runtime.on('main_window_ready', () => true);
    await mount();
    expect(screen.getByText('Installing v1.12.0 (0%)')).toBeTruthy();
    expect(screen.queryByText('Install & Restart')).toBeNull();
    expect(runtime.calls.find((c) => c.cmd === 'plugin:updater|download_and_install')?.args.rid).toBe(8);

    // The program replays what the download has reported so far.
    download.sink?.({ event: 'Started', data: { contentLength: 200 } });
    download.sink?.({ event: 'Progress', data: { chunkLength: 150 } });
    await advance(8000);
    expect(screen.getByText('Installing v1.12.0 (75%)')).toBeTruthy();
    expect(root().className).toContain('is-ready');
    expect(runtime.invoked('reveal_main_window')).toBe(0);

    download.finish?.();
    await advance(0);
    expect(runtime.invoked('relaunch_app')).toBe(1);
    expect(runtime.invoked('plugin:updater|download_and_install')).toBe(1);
  });

  it('relaunches at once after an install that has already succeeded', async () => {
    installUnderWay('done');
    await mount();
    expect(runtime.invoked('relaunch_app')).toBe(1);
    expect(runtime.invoked('plugin:updater|download_and_install')).toBe(1);
    expect(screen.getByText('Installing v1.12.0 (100%)')).toBeTruthy();
    expect(screen.getByText('Installing update (100%)')).toBeTruthy();
    await advance(8000);
    expect(runtime.invoked('reveal_main_window')).toBe(0);
  });

  it('shows the updater\'s reason when the install it joined fails, and offers a retry', async () => {
    const download = installUnderWay('running');
    await mount();
    download.fail?.('The update could not be saved to disk.');
    await advance(0);
    expect(screen.getByText('The update could not be saved to disk.')).toBeTruthy();
    expect(screen.getByText('Retry Update')).toBeTruthy();
    expect(runtime.invoked('relaunch_app')).toBe(0);
  });
});

describe('download progress', () => {
  it('rounds halves up and caps at 100 with a known total', () => {
    let c = progressPercent({ event: 'Started', data: { contentLength: 200 } }, { downloaded: 0, total: 0 });
    c = progressPercent({ event: 'Progress', data: { chunkLength: 1 } }, c);
    expect(c.percent).toBe(1);
    c = progressPercent({ event: 'Progress', data: { chunkLength: 300 } }, c);
    expect(c.percent).toBe(100);
  });

  it('stays without a figure until the end when the total is missing', () => {
    let c = progressPercent({ event: 'Started', data: { contentLength: null } }, { downloaded: 0, total: 0 });
    c = progressPercent({ event: 'Progress', data: { chunkLength: 5000 } }, c);
    expect(c.percent).toBeNull();
    expect(progressPercent({ event: 'Finished' }, c).percent).toBe(100);
  });
});

describe('splash outside the program', () => {
  it('shows no version and no banner, and begins the exit once the minimum has passed', async () => {
    FakeRuntime.uninstall();
    await mount();
    await advance(600);
    expect(screen.getByText('Preparing workspace')).toBeTruthy();
    expect(document.querySelector('.ov-splash-update')).toBeNull();
    await advance(380);
    expect(root().className).toContain('is-exit');
  });
});
