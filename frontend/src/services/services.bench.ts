import { bench, describe } from 'vitest';
import { OrvaneApiClient } from './api/client';
import { EventStreamReader, NotificationDedupe, streamNotifications } from './notifications';
import { OfflineOutbox } from './outbox';

const block = (i: number) => `id: ${i}\ndata: {"type":"notification","item":{"id":"n${i}","title":"Build ${i} finished"}}\n\n`;
const stream = Array.from({ length: 8_000 }, (_, i) => block(i)).join('');
const bytes = new TextEncoder().encode(stream);
const CHUNK = 1_024;

describe(`event stream of ${(bytes.length / 1024).toFixed(0)} KiB in ${CHUNK}-byte chunks`, () => {
  bench('EventStreamReader', () => {
    const reader = new EventStreamReader();
    for (let at = 0; at < stream.length; at += CHUNK) reader.push(stream.slice(at, at + CHUNK));
  });

  bench('streamNotifications, decoding included', async () => {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (let at = 0; at < bytes.length; at += CHUNK) controller.enqueue(bytes.subarray(at, at + CHUNK));
        controller.close();
      },
    });
    await streamNotifications({ rawFetch: async () => new Response(body) }, () => {});
  });
});

// One block as large as the reader keeps (the cost used to grow with the square of a block's size).
const BLOCK_MIB = 4;
const bigBlock = `data: {"type":"notification","item":{"id":"big","body":"${'x'.repeat(BLOCK_MIB * 1024 * 1024 - 64)}"}}\n\n`;

describe(`one event block of ${BLOCK_MIB} MiB in ${CHUNK}-byte chunks`, () => {
  bench(
    'EventStreamReader',
    () => {
      const reader = new EventStreamReader();
      let messages = 0;
      for (let at = 0; at < bigBlock.length; at += CHUNK) messages += reader.push(bigBlock.slice(at, at + CHUNK)).length;
      if (messages !== 1) throw new Error(`expected one message, got ${messages}`);
    },
    { iterations: 5 },
  );
});

describe('bounded state', () => {
  bench('10,000 ids through the de-duplication set of 500', () => {
    const dedupe = new NotificationDedupe();
    for (let i = 0; i < 10_000; i++) dedupe.add(`n:${i}`);
  });

  bench('enqueue 200 entries and flush them', async () => {
    const outbox = new OfflineOutbox();
    for (let i = 0; i < 200; i++) outbox.enqueue('steer', { run: i });
    await outbox.flush(async () => {});
  });
});

describe('request building', () => {
  const client = new OrvaneApiClient({
    baseUrl: 'https://api.orvane.test',
    platform: 'windows',
    appVersion: '1.11.0',
    auth: { getSession: async () => null, refreshSession: async () => null },
    fetchImpl: async () => new Response('{"ok":true}', { status: 200 }),
    initialWorkspaceId: 'w1',
  });
  bench('requestJson with a JSON answer (no network)', async () => {
    await client.requestJson('/api/v2/runs/steer', { method: 'POST', body: '{}' });
  });
});
