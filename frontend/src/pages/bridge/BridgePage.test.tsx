// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SERVICE_ORIGIN } from '../../config';
import { DesktopProvider } from '../../desktop/DesktopProvider';
import {
  BROWSER_BRIDGE_START_ERROR,
  type BridgeLogEntry,
  type BridgeStatus,
  stoppedBridgeStatus,
} from '../../native/wrappers';
import { FakeRuntime } from '../testing/fakeRuntime';
import { FakeService } from '../testing/fakeService';
import { BridgePage } from './BridgePage';
import { PASTE_TOKEN_MESSAGE, parseTargets, tunnelDraft } from './bridgeModel';

const A = { id: 'tun/a', label: 'Laptop', allowedTargets: ['http://localhost:3000'], permissions: 'read_only' };
const B = { id: 'tun-b', label: 'Server', allowedTargets: ['http://127.0.0.1:8080'], permissions: 'read_write' };

let runtime: FakeRuntime | null;
let service: FakeService;

function status(patch: Partial<BridgeStatus>): BridgeStatus {
  return { ...stoppedBridgeStatus(), ...patch };
}

/** Effects flush when an act scope ends, so a few rounds let the chains they start finish too. */
async function settle() {
  for (let round = 0; round < 3; round++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

async function mount() {
  render(
    <DesktopProvider>
      <BridgePage />
    </DesktopProvider>,
  );
  await settle();
}

function row(label: string): HTMLElement {
  return screen.getByText(label).closest('.ov-row') as HTMLElement;
}

function useRuntime() {
  runtime = new FakeRuntime()
    .on('plugin:app|version', () => '1.11.0')
    .on('auth_store_get', () => null)
    .on('bridge_status', () => status({}))
    .on('bridge_start', (args) => status({ running: true, tunnelId: String(args.tunnelId) }))
    .on('bridge_stop', () => status({}))
    .install();
  return runtime;
}

beforeEach(() => {
  runtime = null;
  service = new FakeService().on('GET /api/bridge', { json: { tunnels: [A, B] } });
  vi.stubGlobal('fetch', service.fetch);
  vi.stubGlobal('innerWidth', 1400);
});

afterEach(() => {
  cleanup();
  FakeRuntime.uninstall();
  localStorage.clear();
});

describe('tunnel form values', () => {
  it.each([
    ['blanks and empty parts', ' http://a:1 , ,http://b:2 ,,', ['http://a:1', 'http://b:2']],
    ['empty text', '', []],
    ['only commas', ' , , ', []],
  ])('%s', (_name, text, expected) => {
    expect(parseTargets(text)).toEqual(expected);
  });

  it('labels a blank label "Workstation Bridge"', () => {
    expect(tunnelDraft('   ', 'x', 'read_write')).toEqual({
      label: 'Workstation Bridge',
      allowedTargets: ['x'],
      permissions: 'read_write',
    });
  });
});

describe('Local Bridge page', () => {
  it('lists tunnels, and shows the empty text when the list fails', async () => {
    useRuntime();
    await mount();
    expect(within(row('Laptop')).getByText('http://localhost:3000 · read_only')).toBeTruthy();
    expect(within(row('Server')).getByPlaceholderText('ov_bridge_... token')).toBeTruthy();
    expect(screen.getByText('Local Bridge: Stopped')).toBeTruthy();
    expect(screen.queryByText('BRIDGE LOG')).toBeNull();

    service.on('GET /api/bridge', { status: 500, json: {} });
    fireEvent.click(screen.getByText('Refresh'));
    await settle();
    expect(
      screen.getByText('No bridge tunnels configured yet. Create one above to securely reach local services.'),
    ).toBeTruthy();
  });

  it('mints with the parsed form and starts the bridge with what the service stored', async () => {
    const rt = useRuntime();
    const minted = { ...B, id: 'new-1', label: 'Workstation Bridge', allowedTargets: ['http://localhost:9999'] };
    service.on('POST /api/bridge', { status: 201, json: { tunnel: minted, connectorToken: 'ov_bridge_secret' } });
    await mount();
    fireEvent.input(screen.getByPlaceholderText('Bridge label'), { target: { value: '   ' } });
    fireEvent.input(screen.getByPlaceholderText('http://localhost:3000'), {
      target: { value: ' http://localhost:3000 ,, http://127.0.0.1:8080 , ' },
    });
    fireEvent.change(screen.getByLabelText('Permissions'), { target: { value: 'read_write' } });
    service.on('GET /api/bridge', { json: { tunnels: [A, minted] } });
    const loadsBefore = service.seen('GET /api/bridge').length;
    fireEvent.click(screen.getByText('Mint & Connect'));
    await settle();

    const create = service.seen('POST /api/bridge');
    expect(create.map((r) => r.body)).toEqual([
      {
        label: 'Workstation Bridge',
        allowedTargets: ['http://localhost:3000', 'http://127.0.0.1:8080'],
        permissions: 'read_write',
      },
    ]);
    expect(create[0].headers['idempotency-key']).toMatch(/^[0-9a-f-]{36}$/);
    expect(service.seen('GET /api/bridge')).toHaveLength(loadsBefore + 1);
    expect(rt.calls.find((c) => c.cmd === 'bridge_start')?.args).toEqual({
      baseUrl: SERVICE_ORIGIN,
      tunnelId: 'new-1',
      connectorToken: 'ov_bridge_secret',
      allowedTargets: ['http://localhost:9999'],
    });
    expect((within(row('Workstation Bridge')).getByRole('textbox') as HTMLInputElement).value).toBe(
      'ov_bridge_secret',
    );
  });

  it('shows the service message when minting fails, and the fixed text when the daemon refuses', async () => {
    useRuntime().on('bridge_start', () => Promise.reject('Invalid target URL'));
    service.on('POST /api/bridge', { status: 422, json: { error: { code: 'E', message: 'Label taken' } } });
    await mount();
    fireEvent.click(screen.getByText('Mint & Connect'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Label taken');
    expect(runtime!.invoked('bridge_start')).toBe(0);

    service.on('POST /api/bridge', { json: { tunnel: B, connectorToken: 'ov_bridge_x' } });
    fireEvent.click(screen.getByText('Mint & Connect'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Could not create bridge tunnel.');
  });

  it('asks for a token before starting, then starts with the trimmed one', async () => {
    const rt = useRuntime();
    await mount();
    const laptop = row('Laptop');
    fireEvent.input(within(laptop).getByRole('textbox'), { target: { value: '   ' } });
    fireEvent.click(within(laptop).getByText('Start'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(PASTE_TOKEN_MESSAGE);
    expect(PASTE_TOKEN_MESSAGE).toBe(
      'Paste the connector token (ov_bridge_...) for this tunnel or create a new tunnel.',
    );
    expect(rt.invoked('bridge_start')).toBe(0);

    fireEvent.input(within(laptop).getByRole('textbox'), { target: { value: '  ov_bridge_tok  ' } });
    fireEvent.click(within(laptop).getByText('Start'));
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(rt.calls.find((c) => c.cmd === 'bridge_start')?.args).toEqual({
      baseUrl: SERVICE_ORIGIN,
      tunnelId: 'tun/a',
      connectorToken: 'ov_bridge_tok',
      allowedTargets: ['http://localhost:3000'],
    });

    rt.on('bridge_start', () => Promise.reject('Tunnel id is required'));
    fireEvent.click(within(laptop).getByText('Start'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('Failed to start local Bridge service.');
  });

  it('marks the connected row, shows the status and the last 15 log lines, and stops', async () => {
    const rt = useRuntime();
    await mount();
    const logs: BridgeLogEntry[] = Array.from({ length: 60 }, (_, i) => ({
      at: Date.UTC(2026, 0, 1, 12, 0, i),
      level: i === 59 ? 'error' : i === 58 ? 'warn' : 'info',
      message: `entry ${i + 1}`,
    }));
    await act(() => rt.fire('bridge://status', status({ running: true, tunnelId: 'tun/a', jobsCompleted: 3, logs })));

    expect(within(row('Laptop')).getByText('CONNECTED LOCALLY')).toBeTruthy();
    expect(within(row('Laptop')).queryByRole('textbox')).toBeNull();
    expect(within(row('Server')).getByText('Start')).toBeTruthy();
    expect(screen.getByText('Local Bridge: Connected (tun/a)')).toBeTruthy();
    expect(screen.getByText('Jobs completed: 3')).toBeTruthy();

    const lines = [...document.querySelectorAll('.ov-bridge-log-line')] as HTMLElement[];
    expect(lines.map((l) => l.textContent?.replace(/^\[.*?\] /, ''))).toEqual(
      Array.from({ length: 15 }, (_, i) => `entry ${46 + i}`),
    );
    expect(lines[13].style.color).toBe('var(--ov-text-secondary)');
    expect(lines[14].style.color).toBe('var(--ov-danger)');

    // A newer line pushes the oldest out; the lines that stay keep their elements, equal lines included.
    const next = [...logs.slice(1), { at: logs[59].at, level: 'info' as const, message: 'entry 60' }];
    next.push({ ...next[59] });
    await act(() => rt.fire('bridge://status', status({ running: true, tunnelId: 'tun/a', jobsCompleted: 4, logs: next })));
    const after = [...document.querySelectorAll('.ov-bridge-log-line')] as HTMLElement[];
    expect(after.map((l) => l.textContent?.replace(/^\[.*?\] /, ''))).toEqual([
      ...Array.from({ length: 13 }, (_, i) => `entry ${48 + i}`),
      'entry 60',
      'entry 60',
    ]);
    expect(after.slice(0, 13).every((line, i) => line === lines[i + 2])).toBe(true);

    await act(() => rt.fire('bridge://status', status({ running: true, tunnelId: 'tun/a', lastPingAt: 0 })));
    expect(screen.getByText('Jobs completed: 0')).toBeTruthy();
    await act(() => rt.fire('bridge://status', status({ running: true, tunnelId: 'tun/a', lastPingAt: Date.now() })));
    expect(screen.getByText(/^Jobs completed: 0 · Last heartbeat .+/)).toBeTruthy();

    fireEvent.click(screen.getByText('Stop Bridge'));
    await settle();
    expect(rt.invoked('bridge_stop')).toBe(1);
    expect(screen.getByText('Local Bridge: Connected (tun/a)')).toBeTruthy();
  });

  it('revokes only after confirmation, with the encoded id, and reloads the list', async () => {
    useRuntime();
    service.on('DELETE /api/bridge?tunnelId=tun%2Fa', { status: 204 });
    await mount();
    fireEvent.click(screen.getByLabelText('Revoke bridge Laptop'));
    await settle();
    expect(screen.getByText('Revoke bridge tunnel?')).toBeTruthy();
    expect(screen.getByText('Disconnect local tunnel "Laptop"?')).toBeTruthy();
    fireEvent.click(screen.getByText('Cancel'));
    await settle();
    expect(screen.queryByText('Revoke bridge tunnel?')).toBeNull();
    expect(service.requests.filter((r) => r.method === 'DELETE')).toHaveLength(0);

    fireEvent.click(screen.getByLabelText('Revoke bridge Laptop'));
    await settle();
    const confirm = screen.getByText('Revoke tunnel');
    expect(confirm.className).toBe('ov-btn ov-btn-danger');
    service.on('GET /api/bridge', { json: { tunnels: [B] } });
    fireEvent.click(confirm);
    await settle();
    expect(service.seen('DELETE /api/bridge?tunnelId=tun%2Fa')).toHaveLength(1);
    expect(screen.queryByText('Laptop')).toBeNull();
  });

  it('outside the program shows Stopped and the runtime message after minting', async () => {
    service.on('POST /api/bridge', { json: { tunnel: B, connectorToken: 'ov_bridge_x' } });
    await mount();
    expect(screen.getByText('Local Bridge: Stopped')).toBeTruthy();
    fireEvent.click(screen.getByText('Mint & Connect'));
    await settle();
    expect(screen.getByRole('alert').textContent).toBe(BROWSER_BRIDGE_START_ERROR);
    expect(service.seen('POST /api/bridge')).toHaveLength(1);
  });
});
