import { invoke, isNative } from '../../native/runtime';
import { isRecord, localStore } from '../text';

export interface AuthSession {
  accessToken: string;
  refreshToken: string;
  expiresAt: number;
  user: Record<string, unknown>;
}

export const SESSION_FALLBACK_KEY = 'orvane_desktop_session_fallback_v1';

/** A stored text counts as a session only with both tokens present and non-empty. */
export function parseStoredSession(text: unknown): AuthSession | null {
  if (typeof text !== 'string' || text === '') return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!isRecord(value)) return null;
    const { accessToken, refreshToken } = value;
    if (typeof accessToken !== 'string' || accessToken === '') return null;
    if (typeof refreshToken !== 'string' || refreshToken === '') return null;
    return value as unknown as AuthSession;
  } catch {
    return null;
  }
}

function commandError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  return new Error(typeof failure === 'string' ? failure : 'Session storage failed.');
}

export class AuthSessionStorage {
  async get(): Promise<AuthSession | null> {
    try {
      const text = isNative() ? await invoke('auth_store_get') : localStore()?.getItem(SESSION_FALLBACK_KEY);
      return parseStoredSession(text);
    } catch {
      return null;
    }
  }

  async set(session: AuthSession): Promise<void> {
    const text = JSON.stringify(session);
    if (isNative()) {
      await invoke('auth_store_set', { value: text }).catch((failure) => {
        throw commandError(failure);
      });
      return;
    }
    localStore()?.setItem(SESSION_FALLBACK_KEY, text);
  }

  async clear(): Promise<void> {
    if (isNative()) {
      await invoke('auth_store_clear').catch((failure) => {
        throw commandError(failure);
      });
      return;
    }
    localStore()?.removeItem(SESSION_FALLBACK_KEY);
  }
}
