export type BridgeLogLevel = 'info' | 'warn' | 'error';

export interface BridgeLogEntry {
  at: number;
  level: BridgeLogLevel;
  message: string;
}

export interface BridgeStatus {
  running: boolean;
  tunnelId: string | null;
  baseUrl: string | null;
  allowedTargets: string[];
  lastPingAt: number | null;
  jobsCompleted: number;
  lastError: string | null;
  logs: BridgeLogEntry[];
}

export interface BridgeStartRequest {
  baseUrl: string;
  tunnelId: string;
  connectorToken: string;
  allowedTargets: string[];
}

export interface UpdateMetadata {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  /** Present when the program already installs this release ("running") or has installed it ("done"). */
  installState?: UpdateInstallState;
}

export type UpdateInstallState = 'running' | 'done';

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

type NoArgs = Record<string, never>;

/** Every command the pages send, with its arguments and its JSON result. */
export interface CommandMap {
  bridge_start: { args: BridgeStartRequest; result: BridgeStatus };
  bridge_stop: { args: NoArgs; result: BridgeStatus };
  bridge_status: { args: NoArgs; result: BridgeStatus };
  auth_store_get: { args: NoArgs; result: string | null };
  auth_store_set: { args: { value: string }; result: null };
  auth_store_clear: { args: NoArgs; result: null };
  reveal_main_window: { args: NoArgs; result: null };
  retry_main_window: { args: NoArgs; result: null };
  relaunch_app: { args: NoArgs; result: null };
  main_window_ready: { args: NoArgs; result: boolean };
  open_detached_window: { args: { label: string; title: string; hashRoute: string }; result: null };
  open_console_route: { args: { route: string }; result: null };
  dispatch_spotlight_goal: { args: { goal: string }; result: null };
  toggle_spotlight_window: { args: NoArgs; result: null };
  hide_spotlight_window: { args: NoArgs; result: null };
  toggle_moxen_floating_window: { args: NoArgs; result: null };
  open_bridge_window: { args: NoArgs; result: null };
  update_tray_status: { args: { tooltip: string }; result: null };
  'plugin:app|version': { args: NoArgs; result: string };
  'plugin:app|name': { args: NoArgs; result: string };
  'plugin:app|identifier': { args: NoArgs; result: string };
  'plugin:notification|is_permission_granted': { args: NoArgs; result: boolean | null };
  'plugin:notification|request_permission': { args: NoArgs; result: NotificationPermission };
  'plugin:notification|notify': { args: { options: { title: string; body: string } }; result: null };
  'plugin:updater|check': { args: NoArgs; result: UpdateMetadata | null };
  'plugin:updater|download_and_install': {
    args: { rid: number; onEvent: (message: DownloadEvent) => void };
    result: null;
  };
  'plugin:resources|close': { args: { rid: number }; result: null };
  'plugin:window|show': { args: { label?: string }; result: null };
  'plugin:window|hide': { args: { label?: string }; result: null };
  'plugin:window|set_focus': { args: { label?: string }; result: null };
  'plugin:window|close': { args: { label?: string }; result: null };
  'plugin:window|is_visible': { args: { label?: string }; result: boolean };
  'plugin:window|set_title': { args: { label?: string; value: string }; result: null };
  'plugin:opener|open_url': { args: { url: string }; result: null };
  'plugin:dialog|message': { args: { message: string; title?: string; kind?: string }; result: null };
  'plugin:deep-link|get_current': { args: NoArgs; result: string[] | null };
}

/** Every event the pages listen to or emit, with its payload. */
export interface EventMap {
  'bridge://status': BridgeStatus;
  'orvane://main-ready': null;
  'orvane://deep-link': string[];
  'deep-link://new-url': string[];
  'orvane://command-palette': null;
}

export type CommandName = keyof CommandMap;
export type EventName = keyof EventMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]['args'];
export type CommandResult<K extends CommandName> = CommandMap[K]['result'];
