import type { FetchLike } from '../api/client';
import { isRecord, trimWhiteSpace } from '../text';
import { type AuthSession, AuthSessionStorage } from './session-storage';

export type { AuthSession } from './session-storage';

export interface OrvaneAuthClientOptions {
  baseUrl: string;
  supabaseAnonKey?: string;
  platform: string;
  appVersion?: string;
  storage?: AuthSessionStorage;
  fetchImpl?: FetchLike;
}

export interface SignUpResult {
  session: AuthSession | null;
  userId: string | null;
}

const REFRESH_MARGIN_MS = 30_000;
const DEFAULT_LIFETIME_S = 3600;

type Reply = Record<string, unknown>;

function filled(value: unknown): boolean {
  if (value === undefined || value === null || value === '') return false;
  return !(isRecord(value) && Object.keys(value).length === 0);
}

/** The first non-empty of the given keys, as text. */
function firstText(reply: Reply, keys: string[]): string | undefined {
  for (const key of keys) {
    const value = reply[key];
    if (value === undefined || value === null || value === '') continue;
    if (typeof value === 'string') return value;
    if (typeof value === 'number' || typeof value === 'boolean') return String(value);
    try {
      return JSON.stringify(value);
    } catch {
      continue;
    }
  }
  return undefined;
}

/** A reply that is not a JSON object reads as an empty one. */
async function readReply(response: Response): Promise<Reply> {
  try {
    const value: unknown = JSON.parse(await response.text());
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

function ok(response: Response): boolean {
  return response.status >= 200 && response.status <= 299;
}

// Seconds given as a number or as its text; the default only stands in for a value that is absent or unreadable.
function lifetimeOf(value: unknown): number {
  const seconds = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof seconds === 'number' && Number.isFinite(seconds) ? seconds : DEFAULT_LIFETIME_S;
}

export function normalizeSession(reply: unknown, now: number = Date.now()): AuthSession {
  const r: Reply = isRecord(reply) ? reply : {};
  const { access_token, refresh_token, user } = r;
  if (!filled(access_token) || !filled(refresh_token) || !filled(user) || !isRecord(user)) {
    throw new Error(firstText(r, ['error_description', 'msg', 'message', 'error']) ?? 'Authentication failed');
  }
  if (typeof access_token !== 'string' || typeof refresh_token !== 'string') throw new Error('Authentication failed');
  let expiresAt: number;
  if (typeof r.expires_at === 'number' && Number.isFinite(r.expires_at)) {
    expiresAt = r.expires_at * 1000;
  } else {
    expiresAt = now + lifetimeOf(r.expires_in) * 1000;
  }
  return { accessToken: access_token, refreshToken: refresh_token, expiresAt, user };
}

// One refresh at a time per stored session: a client rebuilt while a refresh runs (a new app version, say) must
// not spend the same refresh token a second time.
const refreshesInFlight = new WeakMap<AuthSessionStorage, Promise<AuthSession | null>>();

export class OrvaneAuthClient {
  readonly baseUrl: string;
  readonly anonKey: string;
  readonly platform: string;
  readonly appVersion: string;
  readonly storage: AuthSessionStorage;
  readonly fetchFn: FetchLike;

  constructor(options: OrvaneAuthClientOptions) {
    this.baseUrl = String(options.baseUrl ?? '').replace(/\/+$/, '');
    this.anonKey = options.supabaseAnonKey ?? '';
    this.platform = options.platform;
    this.appVersion = options.appVersion ?? '';
    this.storage = options.storage ?? new AuthSessionStorage();
    const fetchImpl = options.fetchImpl ?? (globalThis.fetch as FetchLike | undefined);
    if (!fetchImpl) throw new Error('No fetch implementation is available.');
    this.fetchFn = (input, init) => fetchImpl.call(globalThis, input, init);
  }

  authHeaders(extra: Record<string, string> = {}, json = true): Record<string, string> {
    const headers: Record<string, string> = {};
    if (json) headers['Content-Type'] = 'application/json';
    const key = trimWhiteSpace(this.anonKey);
    if (key !== '') headers.apikey = key;
    headers['X-Client-Platform'] = this.platform;
    if (this.appVersion !== '') headers['X-Client-Version'] = this.appVersion;
    return { ...headers, ...extra };
  }

  private post(path: string, body?: unknown, extra: Record<string, string> = {}): Promise<Response> {
    const init: RequestInit = { method: 'POST', headers: this.authHeaders(extra) };
    if (body !== undefined) init.body = JSON.stringify(body);
    return this.fetchFn(`${this.baseUrl}${path}`, init);
  }

  async getSession(): Promise<AuthSession | null> {
    const stored = await this.storage.get();
    if (!stored) return null;
    // A missing or non-numeric expiry never counts as expiring.
    if (typeof stored.expiresAt === 'number' && Date.now() + REFRESH_MARGIN_MS >= stored.expiresAt) {
      return this.refreshSession().catch(() => null);
    }
    return stored;
  }

  refreshSession(): Promise<AuthSession | null> {
    const running = refreshesInFlight.get(this.storage);
    if (running) return running;
    const pending = this.runRefresh().finally(() => {
      if (refreshesInFlight.get(this.storage) === pending) refreshesInFlight.delete(this.storage);
    });
    refreshesInFlight.set(this.storage, pending);
    return pending;
  }

  private async runRefresh(): Promise<AuthSession | null> {
    const stored = await this.storage.get();
    if (!stored || !stored.refreshToken) return null;
    const response = await this.post('/api/auth/v1/token?grant_type=refresh_token', {
      refresh_token: stored.refreshToken,
    });
    if (!ok(response)) {
      response.body?.cancel().catch(() => {});
      if (response.status === 400 || response.status === 401) await this.storage.clear();
      return null;
    }
    const session = normalizeSession(await readReply(response));
    await this.storage.set(session);
    return session;
  }

  private async tokenRequest(path: string, body: unknown, keys: string[], failure: string): Promise<AuthSession> {
    const response = await this.post(path, body);
    const reply = await readReply(response);
    if (!ok(response)) throw new Error(firstText(reply, keys) ?? `${failure} (${response.status})`);
    const session = normalizeSession(reply);
    await this.storage.set(session);
    return session;
  }

  signInWithPassword(credentials: { email: string; password: string }): Promise<AuthSession> {
    return this.tokenRequest(
      '/api/auth/v1/token?grant_type=password',
      { email: trimWhiteSpace(String(credentials.email ?? '')), password: credentials.password },
      ['error_description', 'msg', 'message', 'error'],
      'Sign-in failed',
    );
  }

  exchangePkceCode(params: { code: string; codeVerifier: string }): Promise<AuthSession> {
    return this.tokenRequest(
      '/api/auth/v1/token?grant_type=pkce',
      { auth_code: params.code, code_verifier: params.codeVerifier },
      ['error_description', 'msg'],
      'OAuth code exchange failed',
    );
  }

  async signUp(params: { email: string; password: string; name?: string }): Promise<SignUpResult> {
    const body: Record<string, unknown> = {
      email: trimWhiteSpace(String(params.email ?? '')),
      password: params.password,
    };
    if (params.name !== undefined && params.name !== null) body.data = { name: trimWhiteSpace(String(params.name)) };
    const response = await this.post('/api/auth/v1/signup', body);
    const reply = await readReply(response);
    if (!ok(response)) {
      throw new Error(firstText(reply, ['error_description', 'msg']) ?? `Sign-up failed (${response.status})`);
    }
    if (filled(reply.access_token) && filled(reply.refresh_token) && filled(reply.user)) {
      const session = normalizeSession(reply);
      await this.storage.set(session);
      const id = session.user.id;
      return { session, userId: id === undefined || id === null ? null : String(id) };
    }
    const user = isRecord(reply.user) ? reply.user : {};
    const id = reply.id ?? user.id;
    return { session: null, userId: id === undefined || id === null ? null : String(id) };
  }

  async buildOAuthUrl(params: { provider: string; redirectTo: string; codeChallenge: string }): Promise<string> {
    const query = new URLSearchParams([
      ['provider', params.provider],
      ['redirect_to', params.redirectTo],
      ['code_challenge', params.codeChallenge],
      ['code_challenge_method', 'S256'],
    ]);
    return `${this.baseUrl}/api/auth/v1/authorize?${query.toString()}`;
  }

  async getMe(): Promise<Record<string, unknown> | null> {
    const session = await this.getSession();
    if (!session) return null;
    const response = await this.fetchFn(`${this.baseUrl}/api/auth/me`, {
      method: 'GET',
      headers: this.authHeaders({ Authorization: `Bearer ${session.accessToken}` }, false),
    });
    if (!ok(response)) {
      response.body?.cancel().catch(() => {});
      return null;
    }
    const reply = await readReply(response);
    return isRecord(reply.user) ? reply.user : null;
  }

  async resetPasswordForEmail(email: string, redirectTo?: string): Promise<void> {
    const address = trimWhiteSpace(String(email ?? ''));
    if (address === '') throw new Error('Enter your email address first.');
    const body: Record<string, unknown> = { email: address };
    if (redirectTo !== undefined && redirectTo !== null) body.redirect_to = redirectTo;
    const response = await this.post('/api/auth/v1/recover', body);
    if (ok(response)) {
      response.body?.cancel().catch(() => {});
      return;
    }
    const reply = await readReply(response);
    throw new Error(
      firstText(reply, ['error_description', 'msg', 'error']) ?? `Could not send reset email (${response.status}).`,
    );
  }

  async signOut(): Promise<void> {
    const stored = await this.storage.get().catch(() => null);
    await this.storage.clear();
    if (!stored?.accessToken) return;
    try {
      const response = await this.post('/api/auth/v1/logout', undefined, {
        Authorization: `Bearer ${stored.accessToken}`,
      });
      response.body?.cancel().catch(() => {});
    } catch {
      // The local session is already gone; the service forgets the token on its own schedule.
    }
  }
}
