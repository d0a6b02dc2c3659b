import { beforeEach, describe, expect, test, vi } from 'vitest';
import { OrvaneApiError } from './api/errors';
import {
  isPermanentFailure,
  LocalOutboxStorage,
  MAX_OUTBOX_ATTEMPTS,
  MemoryOutboxStorage,
  newOutboxKey,
  OfflineOutbox,
  OUTBOX_STORAGE_KEY,
  type OutboxEntry,
  statusOf,
} from './outbox';
import { MemoryStorage } from './testing/memoryStorage';

const apiError = (status: number) => new OrvaneApiError(status, `HTTP_${status}`, `Request failed (${status})`, {});

function failWith(byId: Record<string, unknown>) {
  const sent: string[] = [];
  const sender = async (entry: OutboxEntry) => {
    sent.push(entry.payload.id as string);
    if (entry.payload.id as string in byId) throw byId[entry.payload.id as string];
  };
  return { sent, sender };
}

describe('statusOf and isPermanentFailure', () => {
  test.each<[string, unknown, number | undefined, boolean]>([
    ['an API error', apiError(404), 404, true],
    ['any record with a numeric status', { status: 500 }, 500, false],
    ['an Error carrying a status', Object.assign(new Error('x'), { status: 410 }), 410, true],
    ['a message naming 409', new Error('Request failed (409)'), 409, true],
    ['a plain text', 'HTTP 422 rejected', 422, true],
    ['401 is found but not permanent', new Error('got 401'), 401, false],
    ['the leftmost status wins', new Error('400 then 404'), 400, true],
    ['4090 is not 409', new Error('code 4090'), undefined, false],
    ['joined to a letter', new Error('E409'), undefined, false],
    ['joined by an underscore', new Error('HTTP_409'), undefined, false],
    ['joined to a non-ASCII letter after it', new Error('Fehlerç409'), undefined, false],
    ['joined to a Greek letter before it', new Error('κ404'), undefined, false],
    ['joined to a letter of another script', new Error('409ж'), undefined, false],
    ['beside non-ASCII punctuation', new Error('«409»'), 409, true],
    ['an unlisted status in text', new Error('Request failed (500)'), undefined, false],
    ['nothing at all', undefined, undefined, false],
  ])('%s', (_label, failure, status, permanent) => {
    expect(statusOf(failure)).toBe(status);
    expect(isPermanentFailure(failure)).toBe(permanent);
  });
});

describe('newOutboxKey', () => {
  test('a UUID when the platform has one, otherwise 32 hex digits', () => {
    expect(newOutboxKey()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => (a.fill(0xab), a) });
    expect(newOutboxKey()).toBe('ab'.repeat(16));
  });
});

describe('OfflineOutbox', () => {
  let storage: MemoryOutboxStorage;
  let outbox: OfflineOutbox;

  beforeEach(() => {
    storage = new MemoryOutboxStorage();
    outbox = new OfflineOutbox(storage);
  });

  test('enqueue stores an entry with a key, the time and no attempts', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 11, 13, 19, 5, 7, 9));
    const entry = outbox.enqueue('steer', { run: 'r' });
    vi.useRealTimers();
    expect(entry).toMatchObject({ kind: 'steer', payload: { run: 'r' }, createdAt: '2026-12-13T19:05:07.009Z', attempts: 0 });
    expect(entry).not.toHaveProperty('lastError');
    expect(storage.load()).toEqual([entry]);
  });

  test('three entries, the second fails with 401: the flush halts with the rest untouched', async () => {
    ['a', 'b', 'c'].forEach((id) => outbox.enqueue('approval', { id }));
    const { sent, sender } = failWith({ b: apiError(401) });
    expect(await outbox.flush(sender)).toEqual({ synced: 1, failed: 1, dropped: 0 });
    expect(sent).toEqual(['a', 'b']);
    const left = storage.load();
    expect(left.map((e) => e.payload.id)).toEqual(['b', 'c']);
    expect(left[0]).toMatchObject({ attempts: 0, lastError: 'Request failed (401)' });
    expect(left[1]).not.toHaveProperty('lastError');
  });

  test('a permanent failure stays once and is dropped at its second attempt', async () => {
    outbox.enqueue('approval', { id: 'a' });
    const { sender } = failWith({ a: apiError(404) });
    expect(await outbox.flush(sender)).toEqual({ synced: 0, failed: 1, dropped: 0 });
    expect(outbox.list()[0]).toMatchObject({ attempts: 1, lastError: 'Request failed (404)' });
    expect(await outbox.flush(sender)).toEqual({ synced: 0, failed: 0, dropped: 1 });
    expect(storage.load()).toEqual([]);
  });

  test('a passing failure is dropped at the fifth attempt', async () => {
    outbox.enqueue('approval', { id: 'a' });
    const { sender } = failWith({ a: apiError(500) });
    const attempts: number[] = [];
    for (let i = 1; i < MAX_OUTBOX_ATTEMPTS; i++) {
      expect(await outbox.flush(sender)).toEqual({ synced: 0, failed: 1, dropped: 0 });
      attempts.push(outbox.list()[0].attempts);
    }
    expect(attempts).toEqual([1, 2, 3, 4]);
    expect(await outbox.flush(sender)).toEqual({ synced: 0, failed: 0, dropped: 1 });
    expect(outbox.list()).toEqual([]);
  });

  test('a status read from the message counts as permanent; 4090 does not', async () => {
    outbox.enqueue('x', { id: 'a' });
    outbox.enqueue('x', { id: 'b' });
    const { sender } = failWith({ a: new Error('Request failed (409)'), b: new Error('upstream 4090') });
    await outbox.flush(sender);
    await outbox.flush(sender);
    expect(outbox.list().map((e) => [e.payload.id, e.attempts])).toEqual([['b', 2]]);
  });

  test('entries enqueued during a flush end up behind the survivors', async () => {
    ['a', 'b'].forEach((id) => outbox.enqueue('approval', { id }));
    const sender = async (entry: OutboxEntry) => {
      if (entry.payload.id === 'a') {
        outbox.enqueue('approval', { id: 'late' });
        throw apiError(500);
      }
    };
    expect(await outbox.flush(sender)).toEqual({ synced: 1, failed: 1, dropped: 0 });
    expect(storage.load().map((e) => e.payload.id)).toEqual(['a', 'late']);
  });

  test('concurrent flushes share one run and its summary', async () => {
    outbox.enqueue('approval', { id: 'a' });
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const first = vi.fn(() => gate);
    const second = vi.fn(async () => {});
    const one = outbox.flush(first);
    const two = outbox.flush(second);
    expect(two).toBe(one);
    release();
    expect(await two).toEqual({ synced: 1, failed: 0, dropped: 0 });
    expect(second).not.toHaveBeenCalled();
    // The next flush starts fresh.
    outbox.enqueue('approval', { id: 'b' });
    await outbox.flush(second);
    expect(second).toHaveBeenCalledTimes(1);
  });

  test('a sender that throws synchronously, or a non-Error, loses and doubles nothing', async () => {
    ['a', 'b', 'c'].forEach((id) => outbox.enqueue('approval', { id }));
    const keys = outbox.list().map((e) => e.idempotencyKey);
    const sender = (entry: OutboxEntry): Promise<void> => {
      if (entry.payload.id === 'a') throw new TypeError('boom');
      if (entry.payload.id === 'b') return Promise.reject('plain 500 text');
      return Promise.resolve();
    };
    expect(await outbox.flush(sender)).toEqual({ synced: 1, failed: 2, dropped: 0 });
    const left = storage.load();
    expect(left.map((e) => e.idempotencyKey)).toEqual(keys.slice(0, 2));
    expect(left.map((e) => e.lastError)).toEqual(['boom', 'plain 500 text']);
  });

  test('a store that fails mid-flush rejects the flush and keeps the queue in memory', async () => {
    ['a', 'b'].forEach((id) => outbox.enqueue('approval', { id }));
    const save = vi.spyOn(storage, 'save').mockImplementation(() => {
      throw new Error('quota');
    });
    await expect(outbox.flush(async () => {})).rejects.toThrow('quota');
    save.mockRestore();
    expect(outbox.list()).toEqual([]);
    outbox.enqueue('approval', { id: 'c' });
    expect(storage.load().map((e) => e.payload.id)).toEqual(['c']);
  });

  test('discard and clearFailed', async () => {
    ['a', 'b', 'c'].forEach((id) => outbox.enqueue('approval', { id }));
    await outbox.flush(failWith({ a: apiError(500), b: apiError(500), c: apiError(500) }).sender);
    outbox.discard(outbox.list()[0].idempotencyKey);
    outbox.enqueue('approval', { id: 'd' });
    expect(outbox.clearFailed()).toBe(2);
    expect(storage.load().map((e) => e.payload.id)).toEqual(['d']);
  });

  test('the queue is read from the store once', () => {
    const load = vi.spyOn(storage, 'load');
    outbox.list();
    outbox.enqueue('steer', {});
    outbox.list();
    expect(load).toHaveBeenCalledTimes(1);
  });
});

describe('LocalOutboxStorage', () => {
  let local: MemoryStorage;

  beforeEach(() => {
    local = new MemoryStorage();
    vi.stubGlobal('localStorage', local);
  });

  test('keeps the queue as one JSON array under its key, surviving a restart', () => {
    const first = new OfflineOutbox(new LocalOutboxStorage());
    const entry = first.enqueue('mobile_approval', { id: 'm' });
    expect(JSON.parse(local.getItem(OUTBOX_STORAGE_KEY) as string)).toEqual([entry]);
    expect(new OfflineOutbox(new LocalOutboxStorage()).list()).toEqual([entry]);
  });

  test.each([
    ['broken JSON', '[{"idem'],
    ['not an array', '{"a":1}'],
    ['a huge nesting', '['.repeat(100_000) + ']'.repeat(100_000)],
  ])('%s reads as empty and the first enqueue overwrites it', (_label, text) => {
    local.setItem(OUTBOX_STORAGE_KEY, text);
    const outbox = new OfflineOutbox(new LocalOutboxStorage());
    expect(outbox.list()).toEqual([]);
    outbox.enqueue('steer', { a: 1 });
    expect(JSON.parse(local.getItem(OUTBOX_STORAGE_KEY) as string)).toHaveLength(1);
  });

  test('stored items that are not entries are left out', () => {
    const good = { idempotencyKey: 'k', kind: 'steer', payload: { a: 1 }, createdAt: 'now', attempts: 0 };
    local.setItem(OUTBOX_STORAGE_KEY, JSON.stringify([null, 5, { idempotencyKey: 3 }, good]));
    expect(new LocalOutboxStorage().load()).toEqual([good]);
  });

  test('without local storage the outbox still works in memory', () => {
    vi.stubGlobal('localStorage', undefined);
    const outbox = new OfflineOutbox(new LocalOutboxStorage());
    outbox.enqueue('steer', {});
    expect(outbox.list()).toHaveLength(1);
  });
});
