import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import type { AuthSession } from '../auth/session-storage';
import { header, json, startServer, type Reply, type TestServer } from '../testing/httpServer';
import { newUuid, OrvaneApiClient, OrvaneApiError, type SessionSource } from './client';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function session(token: string): AuthSession {
  return { accessToken: token, refreshToken: `r-${token}`, expiresAt: Date.now() + 3_600_000, user: { id: 'u' } };
}

function fakeAuth(initial: string | null, refreshed: string | null) {
  const auth = {
    current: initial,
    refreshes: 0,
    getSession: async () => (auth.current ? session(auth.current) : null),
    refreshSession: async () => {
      auth.refreshes += 1;
      auth.current = refreshed;
      return refreshed ? session(refreshed) : null;
    },
  };
  return auth;
}

let handler: (req: { url: string; headers: Record<string, unknown> }) => Reply = () => json(200, {});
let server: TestServer;
let other: TestServer;

beforeAll(async () => {
  server = await startServer((req) => handler(req));
  other = await startServer(() => ({ status: 401, body: 'nope' }));
});
afterAll(async () => {
  await server.close();
  await other.close();
});
afterEach(() => {
  server.requests.length = 0;
  other.requests.length = 0;
  handler = () => json(200, {});
});

function client(auth: SessionSource = fakeAuth('tok', 'tok2'), extra: Partial<ConstructorParameters<typeof OrvaneApiClient>[0]> = {}) {
  return new OrvaneApiClient({ baseUrl: `${server.origin}//`, platform: 'windows', appVersion: '1.11.0', auth, ...extra });
}

describe('headers', () => {
  test('a GET carries the client headers in order, the bearer token and JSON type, and no idempotency key', async () => {
    const c = client(undefined, { initialWorkspaceId: 'w1', initialTeamId: 't1' });
    await c.requestJson('/api/v2/context');
    const sent = server.requests[0].rawHeaders.filter(([name]) => /^(x-|authorization|content-type|idempotency)/i.test(name));
    expect(sent).toEqual([
      ['X-Client-Platform', 'windows'],
      ['X-Client-Version', '1.11.0'],
      ['X-Orvane-Workspace-Id', 'w1'],
      ['X-Orvane-Team-Id', 't1'],
      ['Authorization', 'Bearer tok'],
      ['Content-Type', 'application/json'],
    ]);
  });

  test('ids follow their setters; an empty version and no session leave their headers out', async () => {
    const c = client(fakeAuth(null, null), { appVersion: '' });
    c.setWorkspaceId('w2');
    await c.requestJson('/x');
    c.setWorkspaceId(null);
    await c.requestJson('/x');
    const [first, second] = server.requests;
    expect(header(first, 'x-orvane-workspace-id')).toBe('w2');
    expect(header(second, 'x-orvane-workspace-id')).toBeUndefined();
    expect(header(first, 'x-client-version')).toBeUndefined();
    expect(header(first, 'authorization')).toBeUndefined();
  });

  test('the caller layer replaces headers of the same name in any case, and its own key wins', async () => {
    const c = client();
    await c.rawFetch('/x', {
      method: 'post',
      headers: { 'content-type': 'text/plain', 'X-Client-Platform': 'linux', 'Idempotency-Key': 'mine' },
      idempotencyKey: 'option',
      body: 'hi',
    });
    const r = server.requests[0];
    expect(r.method).toBe('POST');
    expect(header(r, 'content-type')).toBe('text/plain');
    expect(header(r, 'x-client-platform')).toBe('linux');
    expect(header(r, 'idempotency-key')).toBe('mine');
  });

  test('skipJsonContentType leaves the content type out', async () => {
    await client().rawFetch('/api/v2/notifications/stream', { skipJsonContentType: true });
    expect(header(server.requests[0], 'content-type')).toBeUndefined();
  });

  test.each(['POST', 'PUT', 'PATCH', 'DELETE'])('%s gets a fresh version 4 key', async (method) => {
    const c = client();
    await c.requestJson('/x', { method });
    await c.requestJson('/x', { method });
    const [a, b] = server.requests.map((r) => header(r, 'idempotency-key'));
    expect(a).toMatch(UUID_V4);
    expect(b).toMatch(UUID_V4);
    expect(a).not.toBe(b);
  });
});

describe('URLs', () => {
  test.each([
    ['a path without leading slash', 'api/v2/runs', '/api/v2/runs'],
    ['a path with leading slash', '/api/v2/runs', '/api/v2/runs'],
  ])('%s reaches base + path', async (_label, path, url) => {
    await client().requestJson(path);
    expect(server.requests[0].url).toBe(url);
  });

  test('an absolute URL in any letter case is used as it is', async () => {
    await client().requestJson(`HTTP://${server.origin.slice('http://'.length)}/abs`);
    expect(server.requests[0].url).toBe('/abs');
  });

  test('isSameOriginUrl compares scheme, host and port', () => {
    const c = client();
    expect(c.isSameOriginUrl(`${server.origin}/a`)).toBe(true);
    expect(c.isSameOriginUrl('/relative')).toBe(true);
    expect(c.isSameOriginUrl(`${other.origin}/a`)).toBe(false);
    expect(c.isSameOriginUrl('https://127.0.0.1/a')).toBe(false);
    expect(new OrvaneApiClient({ baseUrl: 'not a url', platform: 'w', auth: fakeAuth(null, null) }).isSameOriginUrl('/x')).toBe(false);
  });
});

describe('401 and the one retry', () => {
  test('a changing request is retried once with the new token and the same key', async () => {
    let calls = 0;
    handler = () => (++calls === 1 ? json(401, { error: 'expired' }) : json(200, { ok: true }));
    const auth = fakeAuth('old', 'new');
    expect(await client(auth).requestJson('/api/v2/runs/steer', { method: 'POST', body: '{}' })).toEqual({ ok: true });
    const [first, second] = server.requests;
    expect(header(first, 'authorization')).toBe('Bearer old');
    expect(header(second, 'authorization')).toBe('Bearer new');
    expect(header(second, 'idempotency-key')).toBe(header(first, 'idempotency-key'));
    expect(second.body).toBe('{}');
    expect(auth.refreshes).toBe(1);
  });

  test('the retry answer is returned whatever its status: no second retry', async () => {
    handler = () => json(401, { error: { code: 'AUTH', message: 'still no' } });
    const auth = fakeAuth('old', 'new');
    const failure = await client(auth).requestJson('/x').catch((e) => e);
    expect(failure).toBeInstanceOf(OrvaneApiError);
    expect(failure).toMatchObject({ status: 401, code: 'AUTH', message: 'still no' });
    expect(server.requests).toHaveLength(2);
    expect(auth.refreshes).toBe(1);
  });

  test('without a refreshed token the 401 answer comes back', async () => {
    handler = () => json(401, {});
    const auth = fakeAuth('old', null);
    const response = await client(auth).rawFetch('/x');
    expect(response.status).toBe(401);
    expect(server.requests).toHaveLength(1);
  });

  test('a refresh that throws counts as no session', async () => {
    handler = () => json(401, {});
    const auth = { getSession: async () => session('t'), refreshSession: () => Promise.reject(new Error('offline')) };
    expect((await client(auth).rawFetch('/x')).status).toBe(401);
  });

  test('another origin gets no Authorization, even from the caller, and no retry', async () => {
    const auth = fakeAuth('secret', 'secret2');
    const response = await client(auth).rawFetch(`${other.origin}/steal`, {
      method: 'POST',
      headers: { authorization: 'Bearer caller', AUTHORIZATION: 'Bearer loud', 'X-Keep': '1' },
    });
    expect(response.status).toBe(401);
    expect(other.requests).toHaveLength(1);
    const [request] = other.requests;
    expect(request.rawHeaders.some(([name]) => name.toLowerCase() === 'authorization')).toBe(false);
    expect(header(request, 'x-keep')).toBe('1');
    expect(auth.refreshes).toBe(0);
  });

  test('a protocol-relative path is another origin unless it names the base', async () => {
    const auth = fakeAuth('secret', null);
    const host = other.origin.slice('http://'.length);
    const c = client(auth);
    expect(c.resolveUrl(`//${host}/x`)).toBe(`https://${host}/x`);
    expect(c.isSameOriginUrl(c.resolveUrl(`//${host}/x`))).toBe(false);
  });
});

describe('decoding', () => {
  const bigText = 'x'.repeat(5 * 1024 * 1024);
  const deep = '['.repeat(200_000) + ']'.repeat(200_000);
  test.each<[string, Reply, { status: number; code: string; message: string; body?: unknown }]>([
    ['error record', json(500, { error: { code: 'E_BAD', message: 'Broken' } }), { status: 500, code: 'E_BAD', message: 'Broken' }],
    ['error text', json(404, { error: 'Not here' }), { status: 404, code: 'HTTP_404', message: 'Not here' }],
    ['plain text', { status: 502, body: 'Bad gateway' }, { status: 502, code: 'HTTP_502', message: 'Bad gateway', body: { message: 'Bad gateway' } }],
    ['empty body', { status: 503 }, { status: 503, code: 'HTTP_503', message: 'Request failed (503)', body: {} }],
    ['top-level code and message', json(409, { code: 'CONFLICT', message: 'Taken' }), { status: 409, code: 'CONFLICT', message: 'Taken' }],
    ['numbers become text', json(400, { error: { code: 42, message: 7 } }), { status: 400, code: '42', message: '7' }],
    ['a JSON string answer', json(500, 'oops'), { status: 500, code: 'HTTP_500', message: 'Request failed (500)', body: 'oops' }],
    ['an array answer', json(500, [1, 2]), { status: 500, code: 'HTTP_500', message: 'Request failed (500)' }],
    ['an error record of wrong types', json(500, { error: { code: null, message: { deep: true } } }),
      { status: 500, code: 'HTTP_500', message: '{"deep":true}' }],
    ['a huge plain body', { status: 500, body: bigText }, { status: 500, code: 'HTTP_500', message: bigText }],
    ['deeply nested JSON', { status: 500, body: deep }, { status: 500, code: 'HTTP_500', message: 'Request failed (500)' }],
  ])('%s', async (_label, reply, expected) => {
    handler = () => reply;
    const failure = await client().requestJson('/x').catch((e) => e);
    expect(failure).toBeInstanceOf(OrvaneApiError);
    expect(failure.name).toBe('OrvaneApiError');
    const { body, ...fields } = expected;
    expect(failure).toMatchObject(fields);
    if (body !== undefined) expect(failure.body).toEqual(body);
  });

  test.each<[string, Reply, unknown]>([
    ['204 is an empty record', { status: 204 }, {}],
    ['a 2xx text is a record holding it', { status: 200, body: 'OK' }, { message: 'OK' }],
    ['JSON passes through', json(201, { id: 1 }), { id: 1 }],
  ])('%s', async (_label, reply, value) => {
    handler = () => reply;
    expect(await client().requestJson('/x', { method: 'POST' })).toEqual(value);
  });

  test('a network failure reaches the caller unchanged', async () => {
    const closed = await startServer();
    await closed.close();
    const c = new OrvaneApiClient({ baseUrl: closed.origin, platform: 'w', auth: fakeAuth(null, null) });
    const failure = await c.requestJson('/x').catch((e) => e);
    expect(failure).toBeInstanceOf(TypeError);
    expect(failure).not.toHaveProperty('status');
  });
});

describe('newUuid', () => {
  test('uses the platform generator when there is one', () => {
    expect(newUuid()).toMatch(UUID_V4);
  });

  test('builds a version 4 UUID from random bytes otherwise', () => {
    const bytes = new Uint8Array(16).fill(0xff);
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => (a.set(bytes), a) });
    expect(newUuid()).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => a });
    expect(newUuid()).toBe('00000000-0000-4000-8000-000000000000');
  });
});
