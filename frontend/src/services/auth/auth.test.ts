import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { header, json, startServer, type Reply, type TestServer, type RecordedRequest } from '../testing/httpServer';
import { MemoryStorage } from '../testing/memoryStorage';
import { normalizeSession, OrvaneAuthClient } from './client';
import { type AuthSession, AuthSessionStorage, SESSION_FALLBACK_KEY } from './session-storage';

// Waits end when the awaited thing happens; the deadline only guards against one that never comes.
const PATIENT = { timeout: 30_000 };

const NOW = Date.UTC(2026, 0, 1);
let handler: (req: RecordedRequest) => Reply | Promise<Reply> = () => json(200, {});
let server: TestServer;
let local: MemoryStorage;

beforeAll(async () => {
  server = await startServer((req) => handler(req));
});
afterAll(() => server.close());
beforeEach(() => {
  local = new MemoryStorage();
  vi.stubGlobal('localStorage', local);
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
  server.requests.length = 0;
  handler = () => json(200, {});
});

function store(value: unknown): void {
  local.setItem(SESSION_FALLBACK_KEY, typeof value === 'string' ? value : JSON.stringify(value));
}

function stored(): unknown {
  const text = local.getItem(SESSION_FALLBACK_KEY);
  return text === null ? null : JSON.parse(text);
}

function tokenReply(extra: Record<string, unknown> = {}) {
  return { access_token: 'a2', refresh_token: 'r2', user: { id: 'u1' }, expires_in: 3600, ...extra };
}

function auth(options: Partial<ConstructorParameters<typeof OrvaneAuthClient>[0]> = {}) {
  return new OrvaneAuthClient({
    baseUrl: `${server.origin}///`,
    supabaseAnonKey: ' anon ',
    platform: 'windows',
    appVersion: '1.11.0',
    storage: new AuthSessionStorage(),
    ...options,
  });
}

/** Refreshes succeed, but only once the returned release is called. */
function holdRefreshes(): () => void {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => (release = resolve));
  handler = async () => {
    await gate;
    return json(200, tokenReply());
  };
  return release;
}

const session = (expiresAt: unknown): AuthSession =>
  ({ accessToken: 'a1', refreshToken: 'r1', expiresAt, user: { id: 'u1' } }) as AuthSession;

describe('AuthSessionStorage outside the program', () => {
  test.each([
    ['empty text', ''],
    ['not JSON', '{oops'],
    ['no refresh token', { accessToken: 'a', expiresAt: NOW + 1e6 }],
    ['empty refresh token', { accessToken: 'a', refreshToken: '' }],
    ['no access token', { refreshToken: 'r' }],
    ['a JSON string', '"text"'],
    ['tokens of the wrong type', { accessToken: 1, refreshToken: ['r'] }],
  ])('%s reads as no session', async (_label, value) => {
    store(value);
    expect(await new AuthSessionStorage().get()).toBeNull();
  });

  test('a session survives a new storage object, as after a reload', async () => {
    await new AuthSessionStorage().set(session(NOW + 1e6));
    expect(await new AuthSessionStorage().get()).toEqual(session(NOW + 1e6));
    await new AuthSessionStorage().clear();
    expect(local.getItem(SESSION_FALLBACK_KEY)).toBeNull();
  });

  test('without local storage nothing is read or written', async () => {
    vi.stubGlobal('localStorage', undefined);
    const storage = new AuthSessionStorage();
    await storage.set(session(1));
    await storage.clear();
    expect(await storage.get()).toBeNull();
  });
});

describe('AuthSessionStorage inside the program', () => {
  function native(answer: (cmd: string, args: Record<string, unknown>) => unknown) {
    const calls: [string, Record<string, unknown>][] = [];
    vi.stubGlobal('__ORVANE_NATIVE__', true);
    vi.stubGlobal('__ORVANE__', {
      invoke: async (cmd: string, args: Record<string, unknown>) => {
        calls.push([cmd, args]);
        return answer(cmd, args);
      },
      listen: async () => () => {},
      emit: async () => {},
    });
    return calls;
  }

  test('uses the session-store commands and not local storage', async () => {
    let text: string | null = null;
    const calls = native((cmd, args) => {
      if (cmd === 'auth_store_set') text = args.value as string;
      if (cmd === 'auth_store_clear') text = null;
      return cmd === 'auth_store_get' ? text : null;
    });
    const storage = new AuthSessionStorage();
    await storage.set(session(5));
    expect(await storage.get()).toEqual(session(5));
    await storage.clear();
    expect(await storage.get()).toBeNull();
    expect(calls.map(([cmd]) => cmd)).toEqual(['auth_store_set', 'auth_store_get', 'auth_store_clear', 'auth_store_get']);
    expect(calls[0][1]).toEqual({ value: JSON.stringify(session(5)) });
    expect(local.length).toBe(0);
  });

  test('a refused window reads no session and fails to write with the refusal text', async () => {
    const refusal = 'this command is only available to local windows';
    native(() => Promise.reject(refusal));
    const storage = new AuthSessionStorage();
    expect(await storage.get()).toBeNull();
    await expect(storage.set(session(5))).rejects.toThrow(refusal);
    await expect(storage.clear()).rejects.toThrow(refusal);
  });
});

describe('normalizeSession', () => {
  test.each([
    ['expires_at in seconds', { expires_at: 1_900_000_000 }, 1_900_000_000_000],
    ['expires_in', { expires_in: 60, expires_at: undefined }, NOW + 60_000],
    ['neither', { expires_in: undefined }, NOW + 3_600_000],
    ['expires_in as text', { expires_in: '60' }, NOW + 60_000],
    ['expires_in as text with blanks', { expires_in: ' 90 ' }, NOW + 90_000],
    ['expires_in 0 as text', { expires_in: '0' }, NOW],
    ['expires_in as text that is no number', { expires_in: 'soon' }, NOW + 3_600_000],
    ['expires_in null', { expires_in: null }, NOW + 3_600_000],
    ['expires_at as text falls back to expires_in', { expires_at: '1900000000', expires_in: 10 }, NOW + 10_000],
    ['expires_at as text and no expires_in', { expires_at: '1900000000', expires_in: undefined }, NOW + 3_600_000],
  ])('%s', (_label, extra, expiresAt) => {
    expect(normalizeSession(tokenReply(extra))).toEqual({ accessToken: 'a2', refreshToken: 'r2', expiresAt, user: { id: 'u1' } });
  });

  test.each([
    ['the first error key', { error_description: '', msg: 'Bad token', error: 'x' }, 'Bad token'],
    ['a plain fallback', {}, 'Authentication failed'],
    ['an empty user', { access_token: 'a', refresh_token: 'r', user: {} }, 'Authentication failed'],
    ['not a record', 'garbage', 'Authentication failed'],
  ])('a reply without tokens or user fails with %s', (_label, reply, message) => {
    expect(() => normalizeSession(reply)).toThrow(message);
  });
});

describe('getSession and refreshSession', () => {
  test('a valid session is returned without a request', async () => {
    store(session(NOW + 30_001));
    expect(await auth().getSession()).toEqual(session(NOW + 30_001));
    expect(server.requests).toHaveLength(0);
  });

  test.each([
    ['missing', undefined],
    ['text', 'soon'],
  ])('an expiry that is %s is never refreshed there', async (_label, expiresAt) => {
    store(session(expiresAt));
    expect(await auth().getSession()).toEqual(JSON.parse(JSON.stringify(session(expiresAt))));
    expect(server.requests).toHaveLength(0);
  });

  test('a session exactly 30 s from expiry is refreshed and stored', async () => {
    store(session(NOW + 30_000));
    handler = () => json(200, tokenReply());
    const fresh = await auth().getSession();
    expect(fresh).toEqual({ accessToken: 'a2', refreshToken: 'r2', expiresAt: NOW + 3_600_000, user: { id: 'u1' } });
    expect(stored()).toEqual(fresh);
    const [request] = server.requests;
    expect(request.url).toBe('/api/auth/v1/token?grant_type=refresh_token');
    expect(JSON.parse(request.body)).toEqual({ refresh_token: 'r1' });
  });

  test('expires_in 0 makes the next getSession refresh at once', async () => {
    handler = () => json(200, tokenReply({ expires_in: 0 }));
    const client = auth();
    await client.signInWithPassword({ email: 'a@b.c', password: 'pw' });
    await client.getSession();
    expect(server.requests.map((r) => r.url)).toEqual([
      '/api/auth/v1/token?grant_type=password',
      '/api/auth/v1/token?grant_type=refresh_token',
    ]);
  });

  test.each([
    [400, null],
    [401, null],
    [500, session(NOW)],
    [503, session(NOW)],
  ])('a refresh answered %i gives none and leaves the store as %j', async (status, left) => {
    store(session(NOW));
    handler = () => json(status, { error: 'x' });
    expect(await auth().getSession()).toBeNull();
    expect(stored()).toEqual(left);
  });

  test('a 200 refresh reply that is not a token reply fails the refresh and keeps the session', async () => {
    store(session(NOW));
    handler = () => ({ status: 200, body: '<html>' });
    const client = auth();
    await expect(client.refreshSession()).rejects.toThrow('Authentication failed');
    expect(await client.getSession()).toBeNull();
    expect(stored()).toEqual(session(NOW));
  });

  test.each<[string, Reply]>([
    ['deeply nested JSON', { status: 200, body: '['.repeat(200_000) + ']'.repeat(200_000) }],
    ['a huge text', { status: 200, body: 'x'.repeat(4 * 1024 * 1024) }],
    ['tokens of the wrong type', json(200, { access_token: 5, refresh_token: 'r', user: { id: 1 } })],
    ['a user that is a text', json(200, { access_token: 'a', refresh_token: 'r', user: 'me' })],
  ])('a refresh answered with %s fails and keeps the session', async (_label, reply) => {
    store(session(NOW));
    handler = () => reply;
    const client = auth();
    await expect(client.refreshSession()).rejects.toThrow('Authentication failed');
    expect(await client.getSession()).toBeNull();
    expect(stored()).toEqual(session(NOW));
  });

  test('without a stored session no refresh is sent', async () => {
    expect(await auth().refreshSession()).toBeNull();
    expect(server.requests).toHaveLength(0);
  });

  test('three concurrent getSession calls share one refresh', async () => {
    store(session(NOW + 1_000));
    const release = holdRefreshes();
    const client = auth();
    const pending = [client.getSession(), client.getSession(), client.getSession()];
    await vi.waitFor(() => expect(server.requests).toHaveLength(1), PATIENT);
    release();
    const [a, b, c] = await Promise.all(pending);
    expect(a).toEqual(b);
    expect(b).toEqual(c);
    expect(a?.accessToken).toBe('a2');
    expect(server.requests).toHaveLength(1);
    // Once settled, the next refresh is a new request.
    await client.refreshSession();
    expect(server.requests).toHaveLength(2);
  });

  test('a client rebuilt during a refresh joins it instead of spending the refresh token again', async () => {
    store(session(NOW + 1_000));
    const release = holdRefreshes();
    const storage = new AuthSessionStorage();
    const first = auth({ storage, appVersion: '1.7.0' }).getSession();
    await vi.waitFor(() => expect(server.requests).toHaveLength(1), PATIENT);
    const second = auth({ storage, appVersion: '1.11.0' }).getSession();
    release();
    expect((await first)?.accessToken).toBe('a2');
    expect((await second)?.accessToken).toBe('a2');
    expect(server.requests).toHaveLength(1);
  });

  test('a failed connection fails refreshSession and leaves the session', async () => {
    store(session(NOW));
    const closed = await startServer();
    await closed.close();
    const client = auth({ baseUrl: closed.origin });
    await expect(client.refreshSession()).rejects.toThrow();
    expect(await client.getSession()).toBeNull();
    expect(stored()).toEqual(session(NOW));
  });
});

describe('requests and their headers', () => {
  test('trailing slashes of the base are dropped and the headers come in order', async () => {
    handler = () => json(200, tokenReply());
    await auth().signInWithPassword({ email: '  a@b.c \n', password: ' pw ' });
    const [request] = server.requests;
    expect(request.url).toBe('/api/auth/v1/token?grant_type=password');
    expect(JSON.parse(request.body)).toEqual({ email: 'a@b.c', password: ' pw ' });
    expect(request.rawHeaders.filter(([n]) => /^(content-type|apikey|x-client)/i.test(n))).toEqual([
      ['Content-Type', 'application/json'],
      ['apikey', 'anon'],
      ['X-Client-Platform', 'windows'],
      ['X-Client-Version', '1.11.0'],
    ]);
  });

  test('an anonymous key of spaces and an empty version send neither header', async () => {
    handler = () => json(200, tokenReply());
    await auth({ supabaseAnonKey: '   ', appVersion: '' }).signInWithPassword({ email: 'a', password: 'b' });
    expect(header(server.requests[0], 'apikey')).toBeUndefined();
    expect(header(server.requests[0], 'x-client-version')).toBeUndefined();
  });

  test.each<[string, (c: OrvaneAuthClient) => Promise<unknown>, Reply, string]>([
    ['sign-in error_description', (c) => c.signInWithPassword({ email: 'a', password: 'b' }),
      json(400, { error_description: 'Invalid login credentials', msg: 'm' }), 'Invalid login credentials'],
    ['sign-in falls through to error', (c) => c.signInWithPassword({ email: 'a', password: 'b' }),
      json(400, { msg: '', message: '', error: 'invalid_grant' }), 'invalid_grant'],
    ['sign-in status message', (c) => c.signInWithPassword({ email: 'a', password: 'b' }),
      { status: 429, body: 'slow down' }, 'Sign-in failed (429)'],
    ['code exchange ignores message', (c) => c.exchangePkceCode({ code: 'c', codeVerifier: 'v' }),
      json(400, { message: 'ignored' }), 'OAuth code exchange failed (400)'],
    ['code exchange msg', (c) => c.exchangePkceCode({ code: 'c', codeVerifier: 'v' }),
      json(400, { msg: 'Code expired' }), 'Code expired'],
    ['sign-up status message', (c) => c.signUp({ email: 'a', password: 'b' }),
      json(422, { error: 'ignored' }), 'Sign-up failed (422)'],
    ['reset error', (c) => c.resetPasswordForEmail('a@b.c'), json(400, { error: 'Unknown user' }), 'Unknown user'],
    ['reset status message', (c) => c.resetPasswordForEmail('a@b.c'), { status: 500 }, 'Could not send reset email (500).'],
  ])('%s', async (_label, call, reply, message) => {
    handler = () => reply;
    const failure = (await call(auth()).catch((e: unknown) => e)) as Error;
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toBe(message);
    expect(failure.name).not.toBe('OrvaneApiError');
    expect(stored()).toBeNull();
  });

  test('code exchange sends the code and verifier and stores the session', async () => {
    handler = () => json(200, tokenReply());
    const result = await auth().exchangePkceCode({ code: 'c1', codeVerifier: 'v1' });
    expect(server.requests[0].url).toBe('/api/auth/v1/token?grant_type=pkce');
    expect(JSON.parse(server.requests[0].body)).toEqual({ auth_code: 'c1', code_verifier: 'v1' });
    expect(stored()).toEqual(result);
  });

  test('sign-up with a user but no tokens returns its id and stores nothing', async () => {
    handler = () => json(200, { user: { id: 'new-user' } });
    expect(await auth().signUp({ email: ' a@b.c ', password: 'pw', name: ' Ann ' })).toEqual({ session: null, userId: 'new-user' });
    expect(JSON.parse(server.requests[0].body)).toEqual({ email: 'a@b.c', password: 'pw', data: { name: 'Ann' } });
    expect(stored()).toBeNull();
  });

  test('sign-up with tokens stores the session', async () => {
    handler = () => json(200, tokenReply());
    const result = await auth().signUp({ email: 'a', password: 'b' });
    expect(result.userId).toBe('u1');
    expect(stored()).toEqual(result.session);
    expect(JSON.parse(server.requests[0].body)).toEqual({ email: 'a', password: 'b' });
  });

  test('buildOAuthUrl answers asynchronously, form-encodes its query and sends nothing', async () => {
    const pending = auth().buildOAuthUrl({ provider: 'google', redirectTo: 'r', codeChallenge: 'c' });
    expect(pending).toBeInstanceOf(Promise);
    await pending;
    expect(await auth().buildOAuthUrl({ provider: 'google', redirectTo: 'orvane://auth/callback?x=1 2', codeChallenge: 'abc' })).toBe(
      `${server.origin}/api/auth/v1/authorize?provider=google&redirect_to=orvane%3A%2F%2Fauth%2Fcallback%3Fx%3D1+2&code_challenge=abc&code_challenge_method=S256`,
    );
    expect(server.requests).toHaveLength(0);
  });

  test('getMe sends the bearer token without a content type', async () => {
    store(session(NOW + 1e6));
    handler = () => json(200, { user: { id: 'u1', email: 'e' } });
    expect(await auth().getMe()).toEqual({ id: 'u1', email: 'e' });
    expect(header(server.requests[0], 'authorization')).toBe('Bearer a1');
    expect(header(server.requests[0], 'content-type')).toBeUndefined();
    handler = () => json(403, { user: { id: 'x' } });
    expect(await auth().getMe()).toBeNull();
  });

  test.each([
    ['a user that is not a record', json(200, { user: 'me' })],
    ['no user', json(200, {})],
    ['a text answer', { status: 200, body: 'ok' }],
  ])('getMe with %s gives none', async (_label, reply) => {
    store(session(NOW + 1e6));
    handler = () => reply;
    expect(await auth().getMe()).toBeNull();
  });

  test('getMe without a session sends nothing', async () => {
    expect(await auth().getMe()).toBeNull();
    expect(server.requests).toHaveLength(0);
  });

  test('reset with a blank address fails and sends nothing', async () => {
    await expect(auth().resetPasswordForEmail(' \u3000 ')).rejects.toThrow('Enter your email address first.');
    expect(server.requests).toHaveLength(0);
    await auth().resetPasswordForEmail(' a@b.c ', 'orvane://reset');
    expect(JSON.parse(server.requests[0].body)).toEqual({ email: 'a@b.c', redirect_to: 'orvane://reset' });
  });
});

describe('signOut', () => {
  test('without a stored session nothing is sent', async () => {
    await auth().signOut();
    expect(server.requests).toHaveLength(0);
  });

  test('the local session is gone before the logout request, which carries the old token', async () => {
    store(session(NOW + 1e6));
    let storedDuringLogout: unknown = 'unset';
    handler = () => {
      storedDuringLogout = stored();
      return { status: 500 };
    };
    await auth().signOut();
    expect(storedDuringLogout).toBeNull();
    expect(server.requests[0].url).toBe('/api/auth/v1/logout');
    expect(header(server.requests[0], 'authorization')).toBe('Bearer a1');
    expect(server.requests[0].body).toBe('');
  });

  test('an unreachable service still signs out locally', async () => {
    store(session(NOW + 1e6));
    const closed = await startServer();
    await closed.close();
    await auth({ baseUrl: closed.origin }).signOut();
    expect(stored()).toBeNull();
  });
});
