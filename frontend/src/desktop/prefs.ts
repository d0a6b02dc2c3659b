import { SERVICE_ORIGIN } from '../config';
import { isRecord, localStore as browserLocalStore, trimWhiteSpace } from '../services/text';

export const PREFS_KEY = 'orvane_desktop_prefs_v1';

export type ThemePreference = 'dark' | 'light' | 'system';
export type UiMode = 'focus' | 'console';

/** The stored preferences record; every key is optional and may hold anything a former version wrote. */
export interface DesktopPrefs {
  baseUrl?: string | null;
  supabaseAnonKey?: string | null;
  themePreference?: string | null;
  theme?: string | null;
  accentId?: string | null;
  activeTeamId?: string | null;
  activeWorkspaceId?: string | null;
  rightOpen?: boolean | null;
  leftWidth?: number | null;
  rightWidth?: number | null;
  threadDrafts?: Record<string, string> | null;
  uiMode?: string | null;
  [key: string]: unknown;
}

/** What the provider starts from, after the defaults are laid under the stored record. */
export interface InitialPrefs {
  baseUrl: string;
  supabaseAnonKey: string;
  themePreference: string;
  accentId: string;
  activeTeamId: string | null;
  activeWorkspaceId: string | null;
  rightOpen: boolean;
  leftWidth: number;
  rightWidth: number;
  threadDrafts: Record<string, string>;
  uiMode: UiMode;
}

function localStore(): Storage | null {
  return browserLocalStore() ?? null;
}

export function readPrefs(storage: Storage | null = localStore()): DesktopPrefs {
  if (!storage) return {};
  try {
    const text = storage.getItem(PREFS_KEY);
    if (text === null) return {};
    const parsed: unknown = JSON.parse(text);
    return isRecord(parsed) ? (parsed as DesktopPrefs) : {};
  } catch {
    return {};
  }
}

/** Reads the stored record afresh and lays the changed keys over it, so keys written elsewhere survive. */
export function savePrefs(patch: Partial<DesktopPrefs>, storage: Storage | null = localStore()): void {
  if (!storage) return;
  try {
    storage.setItem(PREFS_KEY, JSON.stringify({ ...readPrefs(storage), ...patch }));
  } catch {
    // A full or refused storage loses the preference, never the page.
  }
}

export function stripTrailingSlashes(text: string): string {
  return text.replace(/\/+$/u, '');
}

/** A stored base: "" counts as absent; anything else is trimmed and loses its trailing slashes, whatever remains. */
export function storedBaseUrl(value: unknown): string {
  if (typeof value !== 'string' || value === '') return SERVICE_ORIGIN;
  return stripTrailingSlashes(trimWhiteSpace(value));
}

/** A base given through settings: what trimming and stripping leave, or the service origin when nothing is left. */
export function configuredBaseUrl(value: string): string {
  const base = stripTrailingSlashes(trimWhiteSpace(value));
  return base === '' ? SERVICE_ORIGIN : base;
}

function textOrNull(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

function width(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function drafts(value: unknown): Record<string, string> {
  if (!isRecord(value)) return {};
  const out: Record<string, string> = {};
  for (const [id, text] of Object.entries(value)) if (typeof text === 'string' && text !== '') out[id] = text;
  return out;
}

export function initialPrefs(prefs: DesktopPrefs): InitialPrefs {
  const themePreference =
    typeof prefs.themePreference === 'string'
      ? prefs.themePreference
      : typeof prefs.theme === 'string'
        ? prefs.theme
        : 'dark';
  return {
    baseUrl: storedBaseUrl(prefs.baseUrl),
    supabaseAnonKey: typeof prefs.supabaseAnonKey === 'string' ? prefs.supabaseAnonKey : '',
    themePreference,
    accentId: typeof prefs.accentId === 'string' ? prefs.accentId : 'gold',
    activeTeamId: textOrNull(prefs.activeTeamId),
    activeWorkspaceId: textOrNull(prefs.activeWorkspaceId),
    rightOpen: typeof prefs.rightOpen === 'boolean' ? prefs.rightOpen : true,
    leftWidth: width(prefs.leftWidth, 232),
    rightWidth: width(prefs.rightWidth, 370),
    threadDrafts: drafts(prefs.threadDrafts),
    uiMode: prefs.uiMode === 'focus' ? 'focus' : 'console',
  };
}

/** "system" follows the operating system's colour scheme; any other preference is its own mode. */
export function resolveTheme(preference: string, systemDark: boolean): string {
  if (preference !== 'system') return preference;
  return systemDark ? 'dark' : 'light';
}
