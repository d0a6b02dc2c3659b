import { notifyDesktop } from '../native/wrappers';
import type { OrvaneApiClient } from './api/client';
import { isBlank, isRecord, trimStartWhiteSpace, trimWhiteSpace } from './text';

export interface StreamMessage {
  id?: number;
  data: string;
}

export interface ParsedStream {
  messages: StreamMessage[];
  rest: string;
}

export const STREAM_PATH = '/api/v2/notifications/stream';
export const DEDUPE_LIMIT = 500;
export const INITIAL_DELAY_MS = 1_500;
export const MAX_DELAY_MS = 30_000;
// An event block larger than this is not a notification; the stream is dropped and opened again later.
export const MAX_PENDING_CHARS = 4 * 1024 * 1024;

const BLANK_LINE = /(?:\r\n|\n)(?:\r\n|\n)/;
const LINE_BREAK = /\r\n|\n/;

function parseBlock(block: string): StreamMessage | undefined {
  if (isBlank(block)) return undefined;
  let id: number | undefined;
  const data: string[] = [];
  for (const line of block.split(LINE_BREAK)) {
    if (line === '' || line.startsWith(':')) continue;
    if (line.startsWith('id:')) {
      const value = trimWhiteSpace(line.slice(3));
      if (/^\d+$/.test(value)) id = Number(value);
    } else if (line.startsWith('data:')) {
      data.push(trimStartWhiteSpace(line.slice(5)));
    }
  }
  if (data.length === 0) return undefined;
  return id === undefined ? { data: data.join('\n') } : { id, data: data.join('\n') };
}

/**
 * Splits a stream into event blocks as its text arrives. Each chunk is scanned once (plus the three characters
 * before it, where a blank line may begin), and a block's text is joined once, when its end is seen, so the work
 * stays linear in the size of a block however finely it is chunked.
 */
export class EventStreamReader {
  private pending: string[] = [];
  private pendingChars = 0;
  // The last characters of the pending text, where a blank line that ends in the next chunk may begin.
  private carry = '';

  /** Characters held for the block that has not ended yet. */
  get pendingLength(): number {
    return this.pendingChars;
  }

  /** The pending text, as parseEventStream's callers keep it. */
  get rest(): string {
    return this.pending.join('');
  }

  push(text: string): StreamMessage[] {
    const probe = this.carry + text;
    const first = BLANK_LINE.exec(probe);
    if (!first) {
      if (text !== '') {
        this.pending.push(text);
        this.pendingChars += text.length;
        this.carry = probe.slice(-3);
      }
      return [];
    }
    // Every blank line lies in the new text or in the carry just before it, so only that part is split.
    const held = this.pending.join('');
    const start = held.length - this.carry.length + first.index;
    const pieces = probe.slice(first.index + first[0].length).split(BLANK_LINE);
    const tail = pieces.pop() ?? '';
    const messages: StreamMessage[] = [];
    const head = held.slice(0, start) + probe.slice(this.carry.length, Math.max(this.carry.length, first.index));
    for (const block of [head, ...pieces]) {
      const message = parseBlock(block);
      if (message) messages.push(message);
    }
    this.pending = tail === '' ? [] : [tail];
    this.pendingChars = tail.length;
    this.carry = tail.slice(-3);
    return messages;
  }
}

/** One step of the reader from a kept tail: the messages the text completes and the new tail. */
export function parseEventStream(buffered: string, text: string): ParsedStream {
  const reader = new EventStreamReader();
  const messages = [...reader.push(buffered), ...reader.push(text)];
  return { messages, rest: reader.rest };
}

export type StreamEventHandler = (event: unknown) => void;

function deliver(messages: StreamMessage[], onEvent: StreamEventHandler): void {
  for (const message of messages) {
    let event: unknown;
    try {
      event = JSON.parse(message.data);
    } catch {
      continue;
    }
    try {
      const result: unknown = onEvent(event);
      if (result instanceof Promise) result.catch(() => {});
    } catch {
      // One failing event must not cost the ones behind it.
    }
  }
}

export async function streamNotifications(
  client: Pick<OrvaneApiClient, 'rawFetch'>,
  onEvent: StreamEventHandler,
  signal?: AbortSignal,
): Promise<void> {
  const response = await client.rawFetch(STREAM_PATH, { method: 'GET', signal, skipJsonContentType: true });
  const ok = response.status >= 200 && response.status <= 299;
  if (!ok || !response.body) {
    try {
      await response.body?.cancel();
    } catch {
      // Nothing more is read from this answer either way.
    }
    throw new Error(`Notification stream unavailable (${response.status})`);
  }
  const reader = response.body.getReader();
  const decoder = new TextDecoder('utf-8');
  const stream = new EventStreamReader();
  try {
    for (;;) {
      if (signal?.aborted) return;
      const { done, value } = await reader.read();
      if (done) {
        const tail = decoder.decode();
        if (tail !== '' || !isBlank(stream.rest)) deliver(stream.push(`${tail}\n\n`), onEvent);
        return;
      }
      deliver(stream.push(decoder.decode(value, { stream: true })), onEvent);
      if (stream.pendingLength > MAX_PENDING_CHARS) throw new Error('Notification stream block too large');
    }
  } catch (error) {
    if (signal?.aborted) return;
    throw error;
  } finally {
    reader.cancel().catch(() => {});
    try {
      reader.releaseLock();
    } catch {
      // Released already by the cancel above.
    }
  }
}

/** Keys of the notifications already shown, oldest first, bounded; one per provider, kept across reconnects. */
export class NotificationDedupe {
  private readonly keys = new Set<string>();

  constructor(private readonly limit: number = DEDUPE_LIMIT) {}

  has(key: string): boolean {
    return this.keys.has(key);
  }

  add(key: string): void {
    if (this.keys.has(key)) return;
    this.keys.add(key);
    while (this.keys.size > this.limit) {
      const oldest = this.keys.values().next().value as string;
      this.keys.delete(oldest);
    }
  }

  get size(): number {
    return this.keys.size;
  }
}

export function nextDelay(delay: number): number {
  return Math.min(delay * 2, MAX_DELAY_MS);
}

export interface NotificationHandlerDeps {
  dedupe: NotificationDedupe;
  setUnreadCount: (update: (previous: number) => number) => void;
  notify?: (title: string, body: string) => Promise<void> | void;
}

function text(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'string') return value;
  if (typeof value !== 'object') return String(value);
  try {
    return JSON.stringify(value);
  } catch {
    return String(value);
  }
}

function count(value: unknown): number {
  return Array.isArray(value) ? value.length : 0;
}

function show(deps: NotificationHandlerDeps, title: string, body: string): void {
  try {
    const shown = (deps.notify ?? notifyDesktop)(title, body);
    if (shown instanceof Promise) shown.catch(() => {});
  } catch {
    // A notification that cannot be shown leaves the count as it is.
  }
}

/** Applies one stream event to the unread count and shows what is new. */
export function handleNotificationEvent(event: unknown, deps: NotificationHandlerDeps): void {
  if (!isRecord(event)) return;
  if (event.type === 'snapshot') {
    const total = count(event.notifications) + count(event.pendingApprovals);
    deps.setUnreadCount(() => total);
    return;
  }
  const approval = event.type === 'approval_pending';
  if (!approval && event.type !== 'notification') return;
  if (!isRecord(event.item)) return;
  const item = event.item;
  const id = text(item.id) ?? '';
  const key = `${approval ? 'a:' : 'n:'}${id}`;
  if (id === '' || deps.dedupe.has(key)) return;
  deps.dedupe.add(key);
  deps.setUnreadCount((previous) => previous + 1);
  if (approval) {
    show(deps, 'Orvane Approval Required', text(item.decision_note) ?? text(item.subject_type) ?? 'Review action in Inbox.');
  } else {
    show(deps, text(item.title) ?? text(item.subject) ?? 'Orvane', text(item.body) ?? 'New update received.');
  }
}

export interface NotificationLoopOptions extends NotificationHandlerDeps {
  client: Pick<OrvaneApiClient, 'rawFetch'>;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface NotificationLoop {
  stop(): void;
  readonly stopped: boolean;
}

/** Keeps one stream open, reopening it after a doubling delay, until stopped. */
export function startNotificationLoop(options: NotificationLoopOptions): NotificationLoop {
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const controller = new AbortController();
  let stopped = false;
  let delay = INITIAL_DELAY_MS;
  let timer: unknown;
  let wake: (() => void) | undefined;

  const onEvent = (event: unknown) => {
    delay = INITIAL_DELAY_MS;
    handleNotificationEvent(event, options);
  };

  const wait = (ms: number) =>
    new Promise<void>((resolve) => {
      wake = resolve;
      timer = setTimer(() => {
        timer = undefined;
        wake = undefined;
        resolve();
      }, ms);
    });

  const run = async () => {
    while (!stopped) {
      try {
        await streamNotifications(options.client, onEvent, controller.signal);
      } catch {
        // A failed or broken stream is simply opened again after the delay.
      }
      if (stopped || controller.signal.aborted) return;
      const current = delay;
      delay = nextDelay(delay);
      await wait(current);
    }
  };
  void run();

  return {
    stop() {
      if (stopped) return;
      stopped = true;
      controller.abort();
      if (timer !== undefined) clearTimer(timer);
      timer = undefined;
      wake?.();
      wake = undefined;
    },
    get stopped() {
      return stopped;
    },
  };
}
