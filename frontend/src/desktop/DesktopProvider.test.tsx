// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SERVICE_ORIGIN } from '../config';
import { SESSION_FALLBACK_KEY } from '../services/auth/session-storage';
import { FakeRuntime } from '../pages/testing/fakeRuntime';
import { FakeService } from '../pages/testing/fakeService';
import { DesktopProvider, useDesktop } from './DesktopProvider';
import { PREFS_KEY } from './prefs';
import { stoppedBridgeStatus } from '../native/wrappers';
import type { DesktopContextValue } from './types';

let ctx: DesktopContextValue;
let service: FakeService;
let systemDark: boolean;

function Probe() {
  ctx = useDesktop();
  return <input data-testid="field" />;
}

async function settle() {
  for (let round = 0; round < 4; round++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

async function mount() {
  render(
    <DesktopProvider>
      <Probe />
    </DesktopProvider>,
  );
  await settle();
}

function stored(): Record<string, unknown> {
  return JSON.parse(localStorage.getItem(PREFS_KEY) ?? '{}');
}

function signIn(token = 'tok-1') {
  const session = { accessToken: token, refreshToken: 'r', expiresAt: Date.now() + 3_600_000, user: { id: 'u' } };
  localStorage.setItem(SESSION_FALLBACK_KEY, JSON.stringify(session));
}

function press(key: string, init: KeyboardEventInit = {}, target: EventTarget = window): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, cancelable: true, bubbles: true, ...init });
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
}

beforeEach(() => {
  systemDark = true;
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: query === '(prefers-color-scheme: dark)' ? systemDark : false,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
  vi.stubGlobal('innerWidth', 1400);
  service = new FakeService()
    .on('GET /api/v2/notifications/stream', () => new Promise(() => undefined))
    .on('GET /api/bridge', { json: { tunnels: [] } });
  vi.stubGlobal('fetch', service.fetch);
});

afterEach(() => {
  cleanup();
  FakeRuntime.uninstall();
  localStorage.clear();
  sessionStorage.clear();
  document.documentElement.removeAttribute('style');
});

describe('useDesktop', () => {
  it('fails outside a provider', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow('useDesktop must be used inside DesktopProvider');
    spy.mockRestore();
  });
});

describe('preferences through the provider', () => {
  it('starts from the defaults and exposes exactly the documented names', async () => {
    await mount();
    expect(ctx).toMatchObject({
      ready: true,
      appVersion: '1.7.0',
      baseUrl: SERVICE_ORIGIN,
      supabaseAnonKey: '',
      themePreference: 'dark',
      theme: 'dark',
      accentId: 'gold',
      rightOpen: true,
      leftWidth: 232,
      rightWidth: 370,
      uiMode: 'console',
      activeTeamId: null,
      nav: 'home',
      rightTab: 'agents',
      welcomeVisible: true,
    });
    expect(Object.keys(ctx)).toHaveLength(65);
    expect(ctx.bridgeSnapshot.lastError).toBe('Bridge daemon requires the Linux desktop app runtime.');
  });

  it('writes each persisted change over the stored record', async () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ foreign: true }));
    await mount();
    act(() => ctx.setThemePreference('system'));
    expect(stored()).toMatchObject({ foreign: true, themePreference: 'system', theme: 'dark' });
    act(() => ctx.setTheme('system'));
    expect(stored()).toMatchObject({ themePreference: 'system', theme: 'system' });
    act(() => ctx.setServerConfig({ baseUrl: '  ///  ', supabaseAnonKey: '  key  ' }));
    expect(stored()).toMatchObject({ baseUrl: SERVICE_ORIGIN, supabaseAnonKey: 'key' });
    act(() => ctx.setLeftWidth(300));
    expect(stored().leftWidth).toBeUndefined();
    act(() => ctx.setRightWidth(420, true));
    expect(stored().rightWidth).toBe(420);
    act(() => ctx.setThreadDraft('t1', 'hello'));
    act(() => ctx.setThreadDraft('t2', 'bye'));
    act(() => ctx.setThreadDraft('t1', ''));
    expect(stored().threadDrafts).toEqual({ t2: 'bye' });
    expect(ctx.getThreadDraft('t2')).toBe('bye');
    expect(ctx.getThreadDraft('t1')).toBe('');
    act(() => ctx.setUiMode('focus'));
    expect(stored().uiMode).toBe('focus');
  });

  it('keeps an unknown accent as stored but draws gold, and writes the palette into the tokens', async () => {
    localStorage.setItem(PREFS_KEY, JSON.stringify({ accentId: 'plum', themePreference: 'light' }));
    await mount();
    expect(ctx.accentId).toBe('plum');
    expect(ctx.palette.accentId).toBe('gold');
    expect(document.documentElement.style.getPropertyValue('--ov-canvas')).toBe('#F4F4F7');
    act(() => ctx.setAccentId('emerald'));
    act(() => ctx.setThemePreference('dark'));
    await settle();
    expect(document.documentElement.style.getPropertyValue('--ov-canvas')).toBe('#080E0B');
    cleanup();
    expect(document.documentElement.style.getPropertyValue('--ov-canvas')).toBe('');
  });

  it('closes the right panel in a narrow window and stores it', async () => {
    vi.stubGlobal('innerWidth', 1100);
    await mount();
    expect(ctx.rightOpen).toBe(false);
    expect(stored().rightOpen).toBe(false);
  });

  it('answers a waiting confirmation false when a second one comes', async () => {
    await mount();
    let first: Promise<boolean> | undefined;
    let second: Promise<boolean> | undefined;
    const request = { title: 't', message: 'm', confirmLabel: 'OK', destructive: true };
    act(() => {
      first = ctx.confirmDialog(request);
    });
    act(() => {
      second = ctx.confirmDialog({ ...request, title: 'second' });
    });
    await expect(first).resolves.toBe(false);
    expect(ctx.pendingConfirm?.title).toBe('second');
    act(() => ctx.resolvePendingConfirm(true));
    await expect(second).resolves.toBe(true);
    expect(ctx.pendingConfirm).toBeNull();
  });
});

describe('keyboard shortcuts', () => {
  it('toggles state, suppressing the default except for Escape', async () => {
    await mount();
    act(() => ctx.setShortcutsOpen(true));
    expect(press('k', { ctrlKey: true }).defaultPrevented).toBe(true);
    expect(ctx).toMatchObject({ commandPaletteOpen: true, shortcutsOpen: false });
    expect(press('Escape').defaultPrevented).toBe(false);
    expect(ctx.commandPaletteOpen).toBe(false);
    press('2', { metaKey: true });
    expect(ctx.nav).toBe('threads');
    press(',', { ctrlKey: true });
    expect(ctx.nav).toBe('settings');
    press('I', { ctrlKey: true, shiftKey: true });
    expect(stored().rightOpen).toBe(false);
  });

  it('refreshes on Ctrl+R inside a text field, where "?" is only typed', async () => {
    signIn();
    await mount();
    const before = service.seen('GET /api/v2/context').length;
    const field = document.querySelector('[data-testid="field"]')!;
    expect(press('r', { ctrlKey: true }, field).defaultPrevented).toBe(true);
    await settle();
    expect(service.seen('GET /api/v2/context').length).toBe(before + 1);
    expect(press('?', {}, field).defaultPrevented).toBe(false);
    expect(ctx.shortcutsOpen).toBe(false);
    press('?');
    expect(ctx.shortcutsOpen).toBe(true);
  });
});

describe('refreshAll', () => {
  it('replaces each failed request by its fallback', async () => {
    signIn();
    service
      .on('GET /api/v2/context', { status: 500, json: {} })
      .on('GET /api/v2/account/teams', { json: { teams: [{ id: 't1' }, { id: 't2' }], activeTeamId: null } })
      .on('GET /api/v2/workspaces', { json: { workspaces: [{ id: 'w1' }, { id: 'w2', isActive: true }], limit: null } })
      .on('GET /api/v2/runs/live', { status: 503, json: {} })
      .on('GET /api/v2/notifications', { json: { unread: 2 } })
      .on('GET /api/v2/onboarding', new Error('offline'))
      .on('GET /api/releases/latest', { json: { version: '1.7.1', windows: { installerUrl: 'https://x/s.exe' } } });
    await mount();
    expect(ctx).toMatchObject({
      contextData: null,
      teams: [{ id: 't1' }, { id: 't2' }],
      activeTeamId: 't1',
      workspaceMeta: { limit: null, owned: 2, canCreate: true, tier: 'Free' },
      activeWorkspace: { id: 'w2', isActive: true },
      liveRunCount: 0,
      unreadCount: 2,
      needsOnboarding: false,
      availableUpdate: { version: '1.7.1', installerUrl: 'https://x/s.exe' },
    });
    expect(stored().activeTeamId).toBeUndefined();
    const [request] = service.seen('GET /api/v2/notifications');
    expect(request.headers).toMatchObject({
      authorization: 'Bearer tok-1',
      'x-client-platform': 'windows',
      'x-client-version': '1.7.0',
    });
    expect(ctx.client.getTeamId()).toBe('t1');
    expect(ctx.client.getWorkspaceId()).toBe('w2');
  });

  it('switching team clears the workspace and stores both ids', async () => {
    signIn();
    service.on('GET /api/v2/workspaces', { json: { workspaces: [{ id: 'w9' }] } });
    await mount();
    await act(() => ctx.switchTeam('t7'));
    await settle();
    expect(stored()).toMatchObject({ activeTeamId: 't7', activeWorkspaceId: null });
    expect(service.seen('POST /api/v2/account/teams').map((r) => r.body)).toEqual([{ teamId: 't7' }]);
    expect(ctx.activeWorkspace).toEqual({ id: 'w9' });
  });

  it('signing out keeps counters and preferences', async () => {
    signIn();
    service.on('GET /api/v2/notifications', { json: { unread: 5 } });
    await mount();
    await act(() => ctx.signOut());
    expect(ctx).toMatchObject({ session: null, contextData: null, teams: [], workspaces: [], unreadCount: 5 });
    expect(localStorage.getItem(SESSION_FALLBACK_KEY)).toBeNull();
  });
});

describe('network state', () => {
  it('flushes the outbox and refreshes when the page comes back online', async () => {
    signIn();
    localStorage.setItem(
      'orvane_desktop_outbox_v1',
      JSON.stringify([
        { idempotencyKey: 'k1', kind: 'steer', payload: { run: 'r1' }, createdAt: '2026-01-01T00:00:00.000Z', attempts: 0 },
      ]),
    );
    service.on('POST /api/v2/runs/steer', { json: {} });
    await mount();
    expect(service.seen('POST /api/v2/runs/steer')).toHaveLength(0);
    const streams = service.seen('GET /api/v2/notifications/stream');
    expect(streams).toHaveLength(1);

    act(() => {
      window.dispatchEvent(new Event('offline'));
    });
    expect(ctx.isOnline).toBe(false);
    const refreshes = service.seen('GET /api/v2/context').length;
    act(() => {
      window.dispatchEvent(new Event('online'));
    });
    await settle();
    expect(service.seen('POST /api/v2/runs/steer').map((r) => r.body)).toEqual([{ run: 'r1' }]);
    expect(ctx.pendingOutboxCount).toBe(0);
    expect(service.seen('GET /api/v2/context').length).toBe(refreshes + 1);
    expect(service.seen('GET /api/v2/notifications/stream')).toHaveLength(2);
  });
});

describe('native events', () => {
  let runtime: FakeRuntime;

  beforeEach(() => {
    let storedSession: string | null = null;
    runtime = new FakeRuntime()
      .on('plugin:app|version', () => '1.11.0')
      .on('auth_store_get', () => storedSession)
      .on('auth_store_set', (args) => {
        storedSession = String(args.value);
        return null;
      })
      .on('bridge_status', () => stoppedBridgeStatus())
      .install();
  });

  it('exchanges a sign-in callback code once a verifier is stored, and opens thread links', async () => {
    service.on('POST /api/auth/v1/token?grant_type=pkce', {
      json: { access_token: 'a2', refresh_token: 'r2', expires_in: 3600, user: { id: 'u' } },
    });
    await mount();
    expect(ctx.appVersion).toBe('1.11.0');
    runtime.fire('orvane://deep-link', ['orvane://auth/callback?code=c1']);
    await settle();
    expect(service.seen('POST /api/auth/v1/token?grant_type=pkce')).toHaveLength(0);

    sessionStorage.setItem('orvane_pkce_verifier', 'v1');
    runtime.fire('deep-link://new-url', ['::bad::', 'orvane://auth/callback?code=c1', 'orvane://open?thread=th-3']);
    await settle();
    expect(service.seen('POST /api/auth/v1/token?grant_type=pkce').map((r) => r.body)).toEqual([
      { auth_code: 'c1', code_verifier: 'v1' },
    ]);
    expect(ctx.session?.accessToken).toBe('a2');
    expect(sessionStorage.getItem('orvane_pkce_verifier')).toBeNull();
    expect(ctx).toMatchObject({ selectedThreadId: 'th-3', nav: 'threads' });
  });

  it('keeps the verifier when the exchange fails', async () => {
    service.on('POST /api/auth/v1/token?grant_type=pkce', { status: 400, json: { error_description: 'bad code' } });
    await mount();
    sessionStorage.setItem('orvane_pkce_verifier', 'v1');
    runtime.fire('orvane://deep-link', ['orvane://auth?code=c1']);
    await settle();
    expect(ctx.session).toBeNull();
    expect(sessionStorage.getItem('orvane_pkce_verifier')).toBe('v1');
  });

  it('mirrors the bridge status and opens the palette on its event, and removes every listener at the end', async () => {
    await mount();
    runtime.fire('bridge://status', { ...ctx.bridgeSnapshot, running: true, tunnelId: 'x' });
    runtime.fire('orvane://command-palette');
    await settle();
    expect(ctx.bridgeSnapshot.tunnelId).toBe('x');
    expect(ctx.commandPaletteOpen).toBe(true);
    cleanup();
    for (const event of ['bridge://status', 'orvane://command-palette', 'orvane://deep-link', 'deep-link://new-url']) {
      expect(runtime.listenerCount(event)).toBe(0);
    }
  });

  it('keeps a status event that lands while the start-up status request is on its way', async () => {
    let answer!: (status: unknown) => void;
    runtime.on('bridge_status', () => new Promise((resolve) => (answer = resolve)));
    await mount();
    runtime.fire('bridge://status', { ...ctx.bridgeSnapshot, running: true, tunnelId: 'newer' });
    answer({ ...ctx.bridgeSnapshot, running: false, tunnelId: null });
    await settle();
    expect(ctx.bridgeSnapshot.tunnelId).toBe('newer');
  });
});
