import type { BridgeStatus } from '../native/wrappers';
import type { OrvaneApiClient } from '../services/api/client';
import type { OrvaneAuthClient } from '../services/auth/client';
import type { AuthSession } from '../services/auth/session-storage';
import type { OfflineOutbox } from '../services/outbox';
import type { ThemePalette } from '../services/palette';
import type { UiMode } from './prefs';
import type { AvailableUpdate, Json, WorkspaceMeta } from './refresh';

export interface ConfirmOptions {
  title: string;
  message: string;
  confirmLabel: string;
  destructive: boolean;
}

export interface ConfirmRequest extends ConfirmOptions {
  resolve: (answer: boolean) => void;
}

export type Update<T> = T | ((previous: T) => T);

export interface ServerConfig {
  baseUrl: string;
  supabaseAnonKey: string;
}

export interface DesktopContextValue {
  ready: boolean;
  appVersion: string;
  session: AuthSession | null;
  auth: OrvaneAuthClient;
  client: OrvaneApiClient;
  outbox: OfflineOutbox;
  baseUrl: string;
  supabaseAnonKey: string;
  isOnline: boolean;
  pendingOutboxCount: number;
  unreadCount: number;
  liveRunCount: number;
  contextData: Json | null;
  teams: Json[];
  activeTeamId: string | null;
  workspaces: Json[];
  workspaceMeta: WorkspaceMeta | null;
  activeWorkspace: Json | null;
  availableUpdate: AvailableUpdate | null;
  themePreference: string;
  theme: string;
  uiMode: UiMode;
  accentId: string;
  palette: ThemePalette;
  welcomeVisible: boolean;
  needsOnboarding: boolean;
  onboardingPreview: boolean;
  nav: string;
  selectedThreadId: string | null;
  rightOpen: boolean;
  rightTab: string;
  leftWidth: number;
  rightWidth: number;
  shortcutsOpen: boolean;
  pendingConfirm: ConfirmRequest | null;
  activeSandboxId: string | null;
  commandPaletteOpen: boolean;
  bridgeSnapshot: BridgeStatus;

  setUiMode(mode: UiMode): void;
  setNav(nav: Update<string>): void;
  setSelectedThreadId(id: Update<string | null>): void;
  setRightOpen(open: boolean): void;
  setRightTab(tab: Update<string>): void;
  setLeftWidth(width: number, persist?: boolean): void;
  setRightWidth(width: number, persist?: boolean): void;
  setShortcutsOpen(open: Update<boolean>): void;
  confirmDialog(options: ConfirmOptions): Promise<boolean>;
  resolvePendingConfirm(answer: boolean): void;
  getThreadDraft(threadId: string): string;
  setThreadDraft(threadId: string, text: string): void;
  setActiveSandboxId(id: Update<string | null>): void;
  setCommandPaletteOpen(open: Update<boolean>): void;
  setThemePreference(preference: string): void;
  setTheme(value: string): void;
  setAccentId(id: string): void;
  dismissWelcome(): void;
  openOnboardingPreview(): void;
  completeOnboardingLocal(): void;
  setNeedsOnboarding(value: Update<boolean>): void;
  setServerConfig(config: ServerConfig): void;
  switchTeam(teamId: string): Promise<void>;
  switchWorkspace(workspaceId: string): Promise<void>;
  refreshAll(): Promise<void>;
  signOut(): Promise<void>;
  setSessionDirect(session: Update<AuthSession | null>): void;
}
