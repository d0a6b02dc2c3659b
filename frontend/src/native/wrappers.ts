import { invoke, isNative, listen } from './runtime';
import type { BridgeStartRequest, BridgeStatus, DownloadEvent, UpdateInstallState } from './types';

export type {
  BridgeLogEntry,
  BridgeLogLevel,
  BridgeStartRequest,
  BridgeStatus,
  DownloadEvent,
  UpdateInstallState,
} from './types';

export const BROWSER_BRIDGE_ERROR = 'Bridge daemon requires the Linux desktop app runtime.';
export const BROWSER_BRIDGE_START_ERROR =
  'The local Bridge daemon runs only inside the native Orvane Linux desktop app.';

export interface UpdateHandle {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  /**
   * The program's own install of this release, which outlives the page that started it: "running" while it
   * downloads and installs, "done" once it has succeeded; null when none has begun. `downloadAndInstall` then joins
   * it (or returns at once) instead of starting another.
   */
  installState: UpdateInstallState | null;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

export function stoppedBridgeStatus(): BridgeStatus {
  return {
    running: false,
    tunnelId: null,
    baseUrl: null,
    allowedTargets: [],
    lastPingAt: null,
    jobsCompleted: 0,
    lastError: null,
    logs: [],
  };
}

function browserBridgeStatus(): BridgeStatus {
  return { ...stoppedBridgeStatus(), lastError: BROWSER_BRIDGE_ERROR };
}

const noop = () => {};

export async function getBridgeStatus(): Promise<BridgeStatus> {
  if (!isNative()) return browserBridgeStatus();
  return invoke('bridge_status');
}

export async function startBridge(request: BridgeStartRequest): Promise<BridgeStatus> {
  if (!isNative()) throw new Error(BROWSER_BRIDGE_START_ERROR);
  const { baseUrl, tunnelId, connectorToken, allowedTargets } = request;
  return invoke('bridge_start', { baseUrl, tunnelId, connectorToken, allowedTargets });
}

export async function stopBridge(): Promise<BridgeStatus> {
  if (!isNative()) return browserBridgeStatus();
  return invoke('bridge_stop');
}

export async function onBridgeStatus(handler: (status: BridgeStatus) => void): Promise<() => void> {
  if (!isNative()) return noop;
  return listen('bridge://status', handler);
}

export async function onDeepLinks(handler: (urls: string[]) => void): Promise<() => void> {
  if (!isNative()) return noop;
  const removeOwn = await listen('orvane://deep-link', handler);
  let removeFramework: () => void = noop;
  try {
    removeFramework = await listen('deep-link://new-url', handler);
  } catch {
    // The program's own event alone still carries every link.
  }
  return () => {
    removeOwn();
    removeFramework();
  };
}

export async function onCommandPalette(handler: () => void): Promise<() => void> {
  if (!isNative()) return noop;
  return listen('orvane://command-palette', () => handler());
}

export async function checkForUpdate(): Promise<UpdateHandle | null> {
  if (!isNative()) return null;
  try {
    const found = await invoke('plugin:updater|check');
    if (found === null || typeof found !== 'object' || typeof found.version !== 'string') return null;
    const { rid, version, currentVersion, date, body, installState } = found;
    return {
      version,
      currentVersion: typeof currentVersion === 'string' ? currentVersion : '',
      date: typeof date === 'string' ? date : null,
      body: typeof body === 'string' ? body : null,
      installState: installState === 'running' || installState === 'done' ? installState : null,
      async downloadAndInstall(onEvent) {
        await invoke('plugin:updater|download_and_install', {
          rid,
          onEvent: (message: DownloadEvent) => onEvent?.(message),
        });
      },
    };
  } catch {
    return null;
  }
}

function webViewNotifications(): typeof Notification | undefined {
  const ctor = (globalThis as { Notification?: typeof Notification }).Notification;
  return typeof ctor === 'function' ? ctor : undefined;
}

async function nativePermission(): Promise<boolean> {
  const web = webViewNotifications();
  if (web && web.permission !== 'default') return web.permission === 'granted';
  return (await invoke('plugin:notification|is_permission_granted')) === true;
}

async function requestPermission(): Promise<boolean> {
  const web = webViewNotifications();
  const answer = web
    ? await web.requestPermission()
    : await invoke('plugin:notification|request_permission');
  return answer === 'granted';
}

/** Shows one desktop notification when permission allows; never fails. */
export async function notifyDesktop(title: string, body: string): Promise<void> {
  try {
    if (!isNative()) {
      const web = webViewNotifications();
      if (web && web.permission === 'granted') new web(title, { body });
      return;
    }
    let granted = await nativePermission();
    if (!granted) granted = await requestPermission();
    if (granted) await invoke('plugin:notification|notify', { options: { title, body } });
  } catch {
    // A notification that cannot be shown is left out; the caller's count still moves on.
  }
}
