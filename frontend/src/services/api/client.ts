import type { AuthSession } from '../auth/session-storage';
import { hex, nativeUuid, randomBytes } from '../random';
import { apiErrorFor, decodeBody } from './decode';
import { bindOperations, type Operations } from './endpoints';
import { OrvaneApiError } from './errors';
import type { ApiRequestOptions, ApiTransport } from './request';

export { OrvaneApiError } from './errors';

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

/** The part of the sign-in client that the API client needs. */
export interface SessionSource {
  getSession(): Promise<AuthSession | null>;
  refreshSession(): Promise<AuthSession | null>;
}

export interface OrvaneApiClientOptions {
  baseUrl: string;
  platform: string;
  appVersion?: string;
  auth: SessionSource;
  fetchImpl?: FetchLike;
  initialWorkspaceId?: string | null;
  initialTeamId?: string | null;
}

export type { ApiRequestOptions } from './request';

export type HeaderMap = Record<string, string>;

const SAFE_METHODS = new Set(['GET', 'HEAD', 'OPTIONS']);

export function newUuid(): string {
  const native = nativeUuid();
  if (native !== undefined) return native;
  const bytes = randomBytes(16);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const h = hex(bytes);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function headerEntries(headers: ApiRequestOptions['headers']): [string, string][] {
  if (headers === undefined || headers === null) return [];
  if (typeof Headers !== 'undefined' && headers instanceof Headers) return [...headers.entries()];
  if (Array.isArray(headers)) return headers.map(([k, v]) => [String(k), String(v)]);
  return Object.entries(headers).map(([k, v]) => [k, String(v)]);
}

/** Sets a header, replacing any of the same name in another letter case, so no name is sent twice. */
function setHeader(map: HeaderMap, name: string, value: string): void {
  const lower = name.toLowerCase();
  for (const key of Object.keys(map)) if (key.toLowerCase() === lower) delete map[key];
  map[name] = value;
}

function isFormData(body: unknown): boolean {
  return typeof FormData !== 'undefined' && body instanceof FormData;
}

function discard(response: Response): void {
  try {
    response.body?.cancel().catch(() => {});
  } catch {
    // An already-used or locked body needs no discarding.
  }
}

export class OrvaneApiClient implements ApiTransport {
  readonly baseUrl: string;
  readonly platform: string;
  readonly appVersion: string;
  readonly auth: SessionSource;
  readonly fetchFn: FetchLike;
  private workspaceId: string | null;
  private teamId: string | null;

  constructor(options: OrvaneApiClientOptions) {
    this.baseUrl = String(options.baseUrl ?? '').replace(/\/+$/, '');
    this.platform = options.platform;
    this.appVersion = options.appVersion ?? '';
    this.auth = options.auth;
    const fetchImpl = options.fetchImpl ?? (globalThis.fetch as FetchLike | undefined);
    if (!fetchImpl) throw new Error('No fetch implementation is available.');
    // Called unbound, the page's fetch throws "Illegal invocation".
    this.fetchFn = (input, init) => fetchImpl.call(globalThis, input, init);
    this.workspaceId = options.initialWorkspaceId ?? null;
    this.teamId = options.initialTeamId ?? null;
    Object.assign(this, bindOperations(this));
  }

  setWorkspaceId(id: string | null): void {
    this.workspaceId = id ?? null;
  }

  getWorkspaceId(): string | null {
    return this.workspaceId;
  }

  setTeamId(id: string | null): void {
    this.teamId = id ?? null;
  }

  getTeamId(): string | null {
    return this.teamId;
  }

  isSameOriginUrl(url: string): boolean {
    try {
      const base = new URL(this.baseUrl);
      const target = new URL(url, base);
      return target.origin !== 'null' && target.origin === base.origin;
    } catch {
      return false;
    }
  }

  resolveUrl(pathOrUrl: string): string {
    if (/^https?:\/\//i.test(pathOrUrl)) return pathOrUrl;
    if (pathOrUrl.startsWith('//')) return `https:${pathOrUrl}`;
    return pathOrUrl.startsWith('/') ? `${this.baseUrl}${pathOrUrl}` : `${this.baseUrl}/${pathOrUrl}`;
  }

  async buildHeaders(extra: HeaderMap = {}, json = true, authorise = true): Promise<HeaderMap> {
    const headers: HeaderMap = { 'X-Client-Platform': this.platform };
    if (this.appVersion !== '') headers['X-Client-Version'] = this.appVersion;
    if (this.workspaceId) headers['X-Orvane-Workspace-Id'] = this.workspaceId;
    if (this.teamId) headers['X-Orvane-Team-Id'] = this.teamId;
    if (authorise) {
      const session = await this.auth.getSession().catch(() => null);
      const token = session?.accessToken;
      if (typeof token === 'string' && token !== '') headers.Authorization = `Bearer ${token}`;
    }
    if (json) headers['Content-Type'] = 'application/json';
    for (const [name, value] of Object.entries(extra)) setHeader(headers, name, value);
    return headers;
  }

  async rawFetch(pathOrUrl: string, options: ApiRequestOptions = {}): Promise<Response> {
    const { method: rawMethod, headers: callerHeaders, idempotencyKey, skipJsonContentType, ...init } = options;
    const method = (rawMethod ?? 'GET').toUpperCase();
    const url = this.resolveUrl(pathOrUrl);
    // Also for relative paths the joined URL is checked, so a token never leaves the base's own origin.
    const sameOrigin = this.isSameOriginUrl(url);

    const layer: HeaderMap = {};
    if (!SAFE_METHODS.has(method)) layer['Idempotency-Key'] = idempotencyKey ?? newUuid();
    for (const [name, value] of headerEntries(callerHeaders)) {
      if (!sameOrigin && name.toLowerCase() === 'authorization') continue;
      setHeader(layer, name, value);
    }
    const explicitType = typeof layer['Content-Type'] === 'string' && layer['Content-Type'] !== '';
    const json = !skipJsonContentType && !isFormData(init.body) && !explicitType;
    const headers = await this.buildHeaders(layer, json, sameOrigin);

    const first = await this.fetchFn(url, { ...init, method, headers });
    if (first.status !== 401 || !sameOrigin) return first;

    const refreshed = await this.auth.refreshSession().catch(() => null);
    const token = refreshed?.accessToken;
    if (typeof token !== 'string' || token === '') return first;
    discard(first);
    const retryHeaders = { ...headers };
    setHeader(retryHeaders, 'Authorization', `Bearer ${token}`);
    return this.fetchFn(url, { ...init, method, headers: retryHeaders });
  }

  async requestJson<T = any>(path: string, options: ApiRequestOptions = {}): Promise<T> {
    const response = await this.rawFetch(path, options);
    const decoded = decodeBody(await response.text());
    if (response.status >= 200 && response.status <= 299) return decoded as T;
    throw apiErrorFor(response.status, decoded);
  }
}

// The named operations are attached from one table; the interface merge gives them their types.
export interface OrvaneApiClient extends Operations {}

export function isOrvaneApiError(value: unknown): value is OrvaneApiError {
  return value instanceof OrvaneApiError;
}
