import { beforeEach, describe, expect, test, vi } from 'vitest';
import { emit, invoke, isNative, listen } from './runtime';
import {
  BROWSER_BRIDGE_ERROR,
  checkForUpdate,
  getBridgeStatus,
  notifyDesktop,
  onBridgeStatus,
  onCommandPalette,
  onDeepLinks,
  startBridge,
  stopBridge,
} from './wrappers';

const STOPPED = {
  running: false,
  tunnelId: null,
  baseUrl: null,
  allowedTargets: [],
  lastPingAt: null,
  jobsCompleted: 0,
  lastError: 'Bridge daemon requires the Linux desktop app runtime.',
  logs: [],
};

/** Stands in for the program's page runtime and records what the page asks of it. */
class FakeRuntime {
  calls: [string, Record<string, unknown>][] = [];
  listeners = new Map<string, Set<(payload: unknown) => void>>();
  answers: Record<string, (args: Record<string, unknown>) => unknown> = {};
  refuseListen = new Set<string>();

  async invoke(cmd: string, args: Record<string, unknown> = {}) {
    this.calls.push([cmd, args]);
    const answer = this.answers[cmd];
    if (!answer) throw `Command ${cmd} not found`;
    return answer(args);
  }

  async listen(event: string, handler: (payload: unknown) => void) {
    if (this.refuseListen.has(event)) throw 'Command plugin:event|listen not allowed by ACL';
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler);
    this.listeners.set(event, set);
    return () => set.delete(handler);
  }

  async emit(event: string, payload?: unknown) {
    for (const handler of this.listeners.get(event) ?? []) handler(payload);
  }

  count(event: string) {
    return this.listeners.get(event)?.size ?? 0;
  }
}

describe('inside the program', () => {
  let rt: FakeRuntime;

  beforeEach(() => {
    rt = new FakeRuntime();
    vi.stubGlobal('__ORVANE_NATIVE__', true);
    vi.stubGlobal('__ORVANE__', rt);
  });

  test('the bridge wrappers invoke their commands and pass the status on', async () => {
    const running = { ...STOPPED, running: true, lastError: null };
    rt.answers.bridge_status = () => running;
    rt.answers.bridge_stop = () => STOPPED;
    rt.answers.bridge_start = () => running;
    expect(await getBridgeStatus()).toBe(running);
    expect(await stopBridge()).toBe(STOPPED);
    await startBridge({
      baseUrl: 'https://api.orvane.test',
      tunnelId: 't1',
      connectorToken: 'tok',
      allowedTargets: ['http://localhost:3000'],
      extra: 'dropped',
    } as Parameters<typeof startBridge>[0]);
    expect(rt.calls).toEqual([
      ['bridge_status', {}],
      ['bridge_stop', {}],
      ['bridge_start', { baseUrl: 'https://api.orvane.test', tunnelId: 't1', connectorToken: 'tok', allowedTargets: ['http://localhost:3000'] }],
    ]);
  });

  test('a refused command reaches the caller as the plain error text', async () => {
    rt.answers.bridge_status = () => Promise.reject('Window is not allowed');
    await expect(getBridgeStatus()).rejects.toBe('Window is not allowed');
    await expect(stopBridge()).rejects.toBe('Command bridge_stop not found');
  });

  test('onBridgeStatus hands over each payload until removed', async () => {
    const seen: unknown[] = [];
    const remove = await onBridgeStatus((s) => seen.push(s));
    await emit('bridge://status', STOPPED);
    remove();
    remove();
    await emit('bridge://status', STOPPED);
    expect(seen).toEqual([STOPPED]);
    expect(rt.count('bridge://status')).toBe(0);
  });

  test('onDeepLinks hears both events, so a link announced twice arrives twice', async () => {
    const seen: string[][] = [];
    const remove = await onDeepLinks((urls) => seen.push(urls));
    await emit('orvane://deep-link', ['orvane://thread/1']);
    await emit('deep-link://new-url', ['orvane://thread/1']);
    expect(seen).toEqual([['orvane://thread/1'], ['orvane://thread/1']]);
    remove();
    expect(rt.count('orvane://deep-link') + rt.count('deep-link://new-url')).toBe(0);
  });

  test('onDeepLinks ignores a refused framework event but not a refused own event', async () => {
    rt.refuseListen.add('deep-link://new-url');
    const remove = await onDeepLinks(() => {});
    expect(rt.count('orvane://deep-link')).toBe(1);
    remove();
    rt.refuseListen.add('orvane://deep-link');
    await expect(onDeepLinks(() => {})).rejects.toMatch(/not allowed by ACL/);
  });

  test('onCommandPalette calls its handler without arguments', async () => {
    const handler = vi.fn();
    await onCommandPalette(handler);
    await emit('orvane://command-palette', null);
    expect(handler).toHaveBeenCalledWith();
  });

  test('checkForUpdate returns a handle whose install reports progress', async () => {
    rt.answers['plugin:updater|check'] = () => ({ rid: 9, currentVersion: '1.11.0', version: '1.12.0', date: null, body: 'notes' });
    rt.answers['plugin:updater|download_and_install'] = (args) => {
      const onEvent = args.onEvent as (m: unknown) => void;
      onEvent({ event: 'Started', data: { contentLength: 10 } });
      onEvent({ event: 'Progress', data: { chunkLength: 10 } });
      onEvent({ event: 'Finished' });
      return null;
    };
    const update = await checkForUpdate();
    expect(update).toMatchObject({ version: '1.12.0', currentVersion: '1.11.0', body: 'notes', date: null });
    const events: unknown[] = [];
    await update!.downloadAndInstall((e) => events.push(e));
    expect(events.map((e) => (e as { event: string }).event)).toEqual(['Started', 'Progress', 'Finished']);
    expect(rt.calls[1][0]).toBe('plugin:updater|download_and_install');
    expect(rt.calls[1][1].rid).toBe(9);
    expect(typeof rt.calls[1][1].onEvent).toBe('function');
  });

  test.each([
    ['running', 'running'],
    ['done', 'done'],
    [undefined, null],
    ['paused', null],
  ])('checkForUpdate reads the install state %s as %s', async (state, expected) => {
    rt.answers['plugin:updater|check'] = () => ({ rid: 2, currentVersion: '1', version: '2', installState: state });
    expect((await checkForUpdate())?.installState).toBe(expected);
  });

  test('an install failure reaches the caller', async () => {
    rt.answers['plugin:updater|check'] = () => ({ rid: 1, currentVersion: '1', version: '2', date: null, body: null });
    rt.answers['plugin:updater|download_and_install'] = () => Promise.reject('signature mismatch');
    const update = await checkForUpdate();
    await expect(update!.downloadAndInstall()).rejects.toBe('signature mismatch');
  });

  test.each([
    ['no update', () => null],
    ['a refused check', () => Promise.reject('Command plugin:updater|check not allowed by ACL')],
    ['a malformed answer', () => ({ rid: 1 })],
    ['a text answer', () => 'update!'],
  ])('checkForUpdate gives null for %s', async (_label, answer) => {
    rt.answers['plugin:updater|check'] = answer;
    expect(await checkForUpdate()).toBeNull();
  });

  describe('notifyDesktop', () => {
    function webNotifications(permission: NotificationPermission, requested: NotificationPermission = permission) {
      const shown: unknown[] = [];
      const ctor = Object.assign(
        function (this: unknown, ...args: unknown[]) {
          shown.push(args);
        },
        { permission, requestPermission: vi.fn(async () => requested) },
      );
      vi.stubGlobal('Notification', ctor);
      return { shown, ctor };
    }

    beforeEach(() => {
      rt.answers['plugin:notification|notify'] = () => null;
    });

    test.each<[string, NotificationPermission | null, boolean | null, NotificationPermission | null, boolean]>([
      ['web view already granted', 'granted', null, null, true],
      ['undecided web view, service grants', 'default', true, null, true],
      ['undecided web view, service refuses, request granted', 'default', false, 'granted', true],
      ['undecided web view, service refuses, request denied', 'default', false, 'denied', false],
      ['web view denied, request denied again', 'denied', null, 'denied', false],
      ['no web notifications, service undecided, plugin request granted', null, null, 'granted', true],
    ])('%s', async (_label, web, service, request, shows) => {
      if (web !== null) webNotifications(web, request ?? web);
      else vi.stubGlobal('Notification', undefined);
      rt.answers['plugin:notification|is_permission_granted'] = () => service;
      rt.answers['plugin:notification|request_permission'] = () => request;
      await notifyDesktop('Title', 'Body');
      const notified = rt.calls.filter(([cmd]) => cmd === 'plugin:notification|notify');
      expect(notified).toEqual(shows ? [['plugin:notification|notify', { options: { title: 'Title', body: 'Body' } }]] : []);
    });

    test('swallows every failure', async () => {
      webNotifications('default');
      rt.answers['plugin:notification|is_permission_granted'] = () => Promise.reject('refused');
      await expect(notifyDesktop('a', 'b')).resolves.toBeUndefined();
      rt.answers['plugin:notification|is_permission_granted'] = () => true;
      rt.answers['plugin:notification|notify'] = () => Promise.reject('bus down');
      await expect(notifyDesktop('a', 'b')).resolves.toBeUndefined();
    });
  });
});

describe('outside the program', () => {
  test('there is no runtime: isNative is false and invoke, listen and emit fail', async () => {
    vi.stubGlobal('__ORVANE__', new FakeRuntime());
    expect(isNative()).toBe(false);
    await expect(invoke('bridge_status')).rejects.toBeInstanceOf(TypeError);
    await expect(listen('bridge://status', () => {})).rejects.toBeInstanceOf(TypeError);
    await expect(emit('orvane://command-palette', null)).rejects.toBeInstanceOf(TypeError);
  });

  test('a flag that is merely truthy is not the runtime', () => {
    vi.stubGlobal('__ORVANE_NATIVE__', 'yes');
    expect(isNative()).toBe(false);
  });

  test('getBridgeStatus and stopBridge answer the fixed stopped status', async () => {
    expect(await getBridgeStatus()).toEqual(STOPPED);
    expect(await stopBridge()).toEqual(STOPPED);
    expect(BROWSER_BRIDGE_ERROR).toBe(STOPPED.lastError);
  });

  test('startBridge rejects with an error object naming the desktop app', async () => {
    const failure = await startBridge({ baseUrl: 'b', tunnelId: 't', connectorToken: 'c', allowedTargets: [] }).catch((e) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toMatch(/runs only inside the native Orvane Linux desktop app/);
  });

  test('the listeners register nothing and their removers do nothing', async () => {
    for (const register of [onBridgeStatus, onDeepLinks, onCommandPalette]) {
      const remove = await register(() => {});
      expect(() => remove()).not.toThrow();
    }
  });

  test('checkForUpdate resolves with null', async () => {
    expect(await checkForUpdate()).toBeNull();
  });

  test.each<[NotificationPermission, number]>([
    ['granted', 1],
    ['default', 0],
    ['denied', 0],
  ])('notifyDesktop with web permission %s shows %i notifications and asks for none', async (permission, count) => {
    const shown: unknown[][] = [];
    const requestPermission = vi.fn();
    vi.stubGlobal(
      'Notification',
      Object.assign(function (this: unknown, ...args: unknown[]) {
        shown.push(args);
      }, { permission, requestPermission }),
    );
    await notifyDesktop('T', 'B');
    expect(shown).toHaveLength(count);
    if (count) expect(shown[0]).toEqual(['T', { body: 'B' }]);
    expect(requestPermission).not.toHaveBeenCalled();
  });

  test('notifyDesktop without web notifications does nothing', async () => {
    await expect(notifyDesktop('T', 'B')).resolves.toBeUndefined();
  });
});
