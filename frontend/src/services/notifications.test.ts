import { afterEach, describe, expect, test, vi } from 'vitest';
import { OrvaneApiClient } from './api/client';
import {
  handleNotificationEvent,
  INITIAL_DELAY_MS,
  MAX_PENDING_CHARS,
  NotificationDedupe,
  nextDelay,
  EventStreamReader,
  parseEventStream,
  startNotificationLoop,
  streamNotifications,
} from './notifications';
import { startServer, type TestServer } from './testing/httpServer';

// Waits end when the awaited thing happens; the deadline only guards against one that never comes.
const PATIENT = { timeout: 30_000 };

const noAuth = { getSession: async () => null, refreshSession: async () => null };

function bodyFrom(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
}

function clientAnswering(make: () => Response) {
  return { rawFetch: async () => make() };
}

async function collect(chunks: Uint8Array[]): Promise<unknown[]> {
  const events: unknown[] = [];
  await streamNotifications(clientAnswering(() => new Response(bodyFrom(chunks))), (e) => events.push(e));
  return events;
}

describe('parseEventStream', () => {
  test.each<[string, string, { id?: number; data: string }[], string]>([
    ['two data lines join with a line feed', 'data: a\ndata: b\n\n', [{ data: 'a\nb' }], ''],
    ['CRLF blank lines split blocks', 'data: 1\r\n\r\ndata: 2\r\n\r\n', [{ data: '1' }, { data: '2' }], ''],
    ['mixed separators', 'data: 1\n\r\ndata: 2\r\n\nrest', [{ data: '1' }, { data: '2' }], 'rest'],
    ['an event line alone gives nothing', 'event: ping\n\n', [], ''],
    ['comments, retry and unknown fields are ignored', ': hi\nretry: 5\nevent: x\ndata:\t  v\nfoo\n\n', [{ data: 'v' }], ''],
    ['the last id that reads as a number wins', 'id: 3\nid:  7 \nid: -1\nid: x\ndata: d\n\n', [{ id: 7, data: 'd' }], ''],
    ['a lone carriage return is no line break', 'data: a\rdata: b\n\n', [{ data: 'a\rdata: b' }], ''],
    ['white-space blocks are skipped', ' \t \n\n\n\ndata: z\n\n', [{ data: 'z' }], ''],
    ['an incomplete block stays as the rest', 'data: one\n\ndata: tw', [{ data: 'one' }], 'data: tw'],
    ['"data" without colon is no data line', 'data\n\n', [], ''],
    ['an empty data line counts', 'data:\n\n', [{ data: '' }], ''],
  ])('%s', (_label, text, messages, rest) => {
    expect(parseEventStream('', text)).toEqual({ messages, rest });
  });

  test('the buffered text is joined in front of the new text', () => {
    expect(parseEventStream('data: a', 'bc\n\n')).toEqual({ messages: [{ data: 'abc' }], rest: '' });
  });

  test('the reader finds the same blocks however the text is cut, blank lines split across chunks included', () => {
    const text = 'data: 1\r\n\r\ndata: 2\n\r\ndata: 3\r\n\ndata: 4\n\nid: 5\ndata: a\rb\n\n\n\ndata: x\r\ndata: y\r\n\r\ndata: tail';
    const whole = parseEventStream('', text);
    for (const size of [1, 2, 3, 5, 7]) {
      const reader = new EventStreamReader();
      const messages = [];
      for (let at = 0; at < text.length; at += size) messages.push(...reader.push(text.slice(at, at + size)));
      expect({ messages, rest: reader.rest }, `chunks of ${size}`).toEqual(whole);
      expect(reader.pendingLength).toBe(whole.rest.length);
    }
  });
});

describe('streamNotifications reading', () => {
  const sample =
    'id: 1\r\ndata: {"type":"notification","item":{"id":"n1","title":"Grüße 👋"}}\r\n\r\n' +
    ': keep-alive\n\n' +
    'data: {"type":"snapshot",\ndata: "notifications":[1,2]}\n\n' +
    'data: not json\n\n' +
    'data: {"type":"approval_pending","item":{"id":"a1"}}';
  const bytes = new TextEncoder().encode(sample);
  const expected = [
    { type: 'notification', item: { id: 'n1', title: 'Grüße 👋' } },
    { type: 'snapshot', notifications: [1, 2] },
    { type: 'approval_pending', item: { id: 'a1' } },
  ];

  test('one chunk; the final block without blank line is delivered at the end', async () => {
    expect(await collect([bytes])).toEqual(expected);
  });

  test('every split position gives the same events', async () => {
    for (let i = 1; i < bytes.length; i++) {
      expect(await collect([bytes.slice(0, i), bytes.slice(i)]), `split at byte ${i}`).toEqual(expected);
    }
  });

  test('byte-by-byte chunks give the same events', async () => {
    expect(await collect(Array.from(bytes, (b) => Uint8Array.of(b)))).toEqual(expected);
  });

  test('a handler that throws skips only its event', async () => {
    const seen: unknown[] = [];
    await streamNotifications(clientAnswering(() => new Response(bodyFrom([bytes]))), (e) => {
      seen.push(e);
      if (seen.length === 1) throw new Error('bad handler');
    });
    expect(seen).toHaveLength(3);
  });

  test.each([
    ['a 503 answer', () => new Response('down', { status: 503 }), 'Notification stream unavailable (503)'],
    ['an answer without body', () => new Response(null, { status: 200 }), 'Notification stream unavailable (200)'],
  ])('%s fails the open', async (_label, make, message) => {
    await expect(streamNotifications(clientAnswering(make), () => {})).rejects.toThrow(message);
  });

  test('a block that never ends is cut off instead of filling memory', async () => {
    const big = new TextEncoder().encode(`data: ${'x'.repeat(MAX_PENDING_CHARS)}`);
    await expect(collect([big])).rejects.toThrow(/too large/);
  });
});

describe('streamNotifications over HTTP', () => {
  let server: TestServer | undefined;
  afterEach(async () => {
    await server?.close();
    server = undefined;
  });

  test('sends the client headers without content type and reads chunks as they come', async () => {
    server = await startServer((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      res.write('data: {"type":"notification","item":{"id":"1"}}\n');
      setTimeout(() => res.end('\ndata: {"type":"x"}\n\n'), 20);
    });
    const client = new OrvaneApiClient({ baseUrl: server.origin, platform: 'windows', appVersion: '1.11.0', auth: noAuth });
    const events: unknown[] = [];
    await streamNotifications(client, (e) => events.push(e));
    expect(events).toEqual([{ type: 'notification', item: { id: '1' } }, { type: 'x' }]);
    const [request] = server.requests;
    expect(request.url).toBe('/api/v2/notifications/stream');
    expect(request.headers['content-type']).toBeUndefined();
    expect(request.headers['idempotency-key']).toBeUndefined();
    expect(request.headers['x-client-platform']).toBe('windows');
  });
});

describe('handleNotificationEvent', () => {
  function deps() {
    const shown: [string, string][] = [];
    const state = { unread: 0 };
    return {
      shown,
      state,
      dedupe: new NotificationDedupe(),
      setUnreadCount: (update: (n: number) => number) => (state.unread = update(state.unread)),
      notify: async (title: string, body: string) => void shown.push([title, body]),
    };
  }

  test('a repeated approval notifies once; a notification with the same id still counts', () => {
    const d = deps();
    const approval = { type: 'approval_pending', item: { id: 7, decision_note: 'Ship it?' } };
    handleNotificationEvent(approval, d);
    handleNotificationEvent(approval, d);
    handleNotificationEvent({ type: 'notification', item: { id: '7', body: 'b' } }, d);
    expect(d.state.unread).toBe(2);
    expect(d.shown).toEqual([
      ['Orvane Approval Required', 'Ship it?'],
      ['Orvane', 'b'],
    ]);
  });

  test.each([
    ['note null falls to the subject type', { decision_note: null, subject_type: 'deploy' }, 'deploy'],
    ['neither field', {}, 'Review action in Inbox.'],
    ['an empty note is still the note', { decision_note: '', subject_type: 'x' }, ''],
  ])('approval body: %s', (_label, fields, body) => {
    const d = deps();
    handleNotificationEvent({ type: 'approval_pending', item: { id: 'a', ...fields } }, d);
    expect(d.shown).toEqual([['Orvane Approval Required', body]]);
  });

  test.each([
    ['title and body', { title: 'T', subject: 'S', body: 'B' }, ['T', 'B']],
    ['subject when no title', { title: null, subject: 'S' }, ['S', 'New update received.']],
    ['defaults', {}, ['Orvane', 'New update received.']],
    ['numbers become text', { title: 5, body: 6 }, ['5', '6']],
  ])('notification: %s', (_label, fields, shown) => {
    const d = deps();
    handleNotificationEvent({ type: 'notification', item: { id: 'n', ...fields } }, d);
    expect(d.shown).toEqual([shown]);
  });

  test('a snapshot sets the count whatever it was', () => {
    const d = deps();
    d.state.unread = 40;
    handleNotificationEvent({ type: 'snapshot', notifications: [1, 2, 3], pendingApprovals: [1, 2] }, d);
    expect(d.state.unread).toBe(5);
    handleNotificationEvent({ type: 'snapshot', notifications: 'many', pendingApprovals: null }, d);
    expect(d.state.unread).toBe(0);
  });

  test.each([
    ['no item', { type: 'notification' }],
    ['an item that is no record', { type: 'notification', item: 'x' }],
    ['an empty id', { type: 'approval_pending', item: { id: '' } }],
    ['no id', { type: 'approval_pending', item: {} }],
    ['another type', { type: 'run_update', item: { id: 1 } }],
    ['not a record', [1, 2]],
  ])('%s changes nothing', (_label, event) => {
    const d = deps();
    handleNotificationEvent(event, d);
    expect(d.state.unread).toBe(0);
    expect(d.shown).toEqual([]);
  });

  test('a failing notification still counts', () => {
    const d = deps();
    handleNotificationEvent({ type: 'notification', item: { id: 1 } }, { ...d, notify: () => { throw new Error('no'); } });
    handleNotificationEvent({ type: 'notification', item: { id: 2 } }, { ...d, notify: () => Promise.reject(new Error('no')) });
    expect(d.state.unread).toBe(2);
  });

  test('after 500 further ids an old id notifies again', () => {
    const d = deps();
    handleNotificationEvent({ type: 'notification', item: { id: 'old' } }, d);
    for (let i = 0; i < 499; i++) handleNotificationEvent({ type: 'notification', item: { id: i } }, d);
    handleNotificationEvent({ type: 'notification', item: { id: 'old' } }, d);
    expect(d.shown).toHaveLength(500);
    handleNotificationEvent({ type: 'notification', item: { id: 500 } }, d);
    expect(d.dedupe.size).toBe(500);
    handleNotificationEvent({ type: 'notification', item: { id: 'old' } }, d);
    expect(d.shown).toHaveLength(502);
  });
});

describe('the reconnect loop', () => {
  test('the delay doubles from 1.5 s to 30 s', () => {
    const seen = [INITIAL_DELAY_MS];
    for (let i = 0; i < 6; i++) seen.push(nextDelay(seen[seen.length - 1]));
    expect(seen).toEqual([1_500, 3_000, 6_000, 12_000, 24_000, 30_000, 30_000]);
  });

  function scheduler() {
    const waits: number[] = [];
    let pending: (() => void) | undefined;
    return {
      waits,
      setTimer: (run: () => void, ms: number) => {
        waits.push(ms);
        pending = run;
        return waits.length;
      },
      clearTimer: vi.fn(),
      fire: () => {
        const run = pending;
        pending = undefined;
        run?.();
      },
    };
  }

  test('failed opens wait 1.5, 3, 6 … s; an event resets the delay', async () => {
    const answers = [503, 503, 503, 200, 503];
    let opened = 0;
    const client = {
      rawFetch: async () => {
        const status = answers[opened++] ?? 503;
        if (status !== 200) return new Response('', { status });
        return new Response(bodyFrom([new TextEncoder().encode('data: {"type":"hello"}\n\n')]));
      },
    };
    const timers = scheduler();
    const loop = startNotificationLoop({ client, dedupe: new NotificationDedupe(), setUnreadCount: () => {}, ...timers });
    for (let i = 0; i < 5; i++) {
      await vi.waitFor(() => expect(timers.waits).toHaveLength(i + 1), PATIENT);
      timers.fire();
    }
    loop.stop();
    expect(timers.waits).toEqual([1_500, 3_000, 6_000, 1_500, 3_000]);
  });

  test('stop aborts the open request and cancels the timer; nothing reopens', async () => {
    let closed = false;
    const server = await startServer((_req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/event-stream' });
      res.write(': open\n\n');
      res.on('close', () => (closed = true));
    });
    try {
      const client = new OrvaneApiClient({ baseUrl: server.origin, platform: 'windows', auth: noAuth });
      const timers = scheduler();
      const loop = startNotificationLoop({ client, dedupe: new NotificationDedupe(), setUnreadCount: () => {}, ...timers });
      await vi.waitFor(() => expect(server.requests).toHaveLength(1), PATIENT);
      loop.stop();
      await vi.waitFor(() => expect(closed).toBe(true), PATIENT);
      await new Promise((resolve) => setTimeout(resolve, 30));
      expect(timers.waits).toEqual([]);
      expect(server.requests).toHaveLength(1);
      expect(loop.stopped).toBe(true);
    } finally {
      await server.close();
    }
  });

  test('stop during the wait clears the timer', async () => {
    const timers = scheduler();
    const loop = startNotificationLoop({
      client: { rawFetch: async () => new Response('', { status: 500 }) },
      dedupe: new NotificationDedupe(),
      setUnreadCount: () => {},
      ...timers,
    });
    await vi.waitFor(() => expect(timers.waits).toHaveLength(1), PATIENT);
    loop.stop();
    expect(timers.clearTimer).toHaveBeenCalledWith(1);
  });
});
