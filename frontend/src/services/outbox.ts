import { OrvaneApiError } from './api/errors';
import { hex, nativeUuid, randomBytes } from './random';
import { isRecord, localStore } from './text';

export type OutboxKind = 'approval' | 'mobile_approval' | 'steer';

export interface OutboxEntry {
  idempotencyKey: string;
  kind: OutboxKind | string;
  payload: Record<string, unknown>;
  createdAt: string;
  attempts: number;
  lastError?: string;
}

export interface OutboxStorage {
  load(): OutboxEntry[];
  save(entries: OutboxEntry[]): void;
}

export interface FlushSummary {
  synced: number;
  failed: number;
  dropped: number;
}

export type OutboxSender = (entry: OutboxEntry) => Promise<unknown>;

export const OUTBOX_STORAGE_KEY = 'orvane_desktop_outbox_v1';
export const MAX_OUTBOX_ATTEMPTS = 5;
const PERMANENT = new Set([400, 403, 404, 409, 410, 422]);
const STATUS_IN_TEXT = /(?<![\p{L}0-9_])(400|401|403|404|409|410|422)(?![\p{L}0-9_])/u;

function copyEntry(entry: OutboxEntry): OutboxEntry {
  return { ...entry, payload: { ...entry.payload } };
}

function isEntry(value: unknown): value is OutboxEntry {
  return (
    isRecord(value) &&
    typeof value.idempotencyKey === 'string' &&
    typeof value.kind === 'string' &&
    typeof value.createdAt === 'string' &&
    typeof value.attempts === 'number'
  );
}

/** Reads entries written by this outbox; anything else in the stored array is not an entry and is left out. */
function entriesOf(value: unknown): OutboxEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isEntry).map((e) => ({ ...e, payload: isRecord(e.payload) ? e.payload : {} }));
}

export class LocalOutboxStorage implements OutboxStorage {
  constructor(private readonly key: string = OUTBOX_STORAGE_KEY) {}

  load(): OutboxEntry[] {
    try {
      const text = localStore()?.getItem(this.key);
      if (text == null) return [];
      return entriesOf(JSON.parse(text));
    } catch {
      return [];
    }
  }

  save(entries: OutboxEntry[]): void {
    localStore()?.setItem(this.key, JSON.stringify(entries));
  }
}

export class MemoryOutboxStorage implements OutboxStorage {
  private entries: OutboxEntry[] = [];

  load(): OutboxEntry[] {
    return this.entries.map(copyEntry);
  }

  save(entries: OutboxEntry[]): void {
    this.entries = entries.map(copyEntry);
  }
}

export function newOutboxKey(): string {
  return nativeUuid() ?? hex(randomBytes(16));
}

export function statusOf(failure: unknown): number | undefined {
  if (failure instanceof OrvaneApiError) return failure.status;
  if (isRecord(failure) || failure instanceof Error) {
    const status = (failure as { status?: unknown }).status;
    if (typeof status === 'number') return status;
  }
  const match = STATUS_IN_TEXT.exec(messageOf(failure));
  return match ? Number(match[1]) : undefined;
}

export function isPermanentFailure(failure: unknown): boolean {
  const status = statusOf(failure);
  return status !== undefined && PERMANENT.has(status);
}

function messageOf(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (isRecord(failure) && typeof failure.message === 'string') return failure.message;
  try {
    return String(failure);
  } catch {
    return 'Unknown error';
  }
}

export class OfflineOutbox {
  private entries: OutboxEntry[] = [];
  private loaded = false;
  private running: Promise<FlushSummary> | null = null;

  constructor(private readonly storage: OutboxStorage = new MemoryOutboxStorage()) {}

  private ensureLoaded(): void {
    if (this.loaded) return;
    this.loaded = true;
    try {
      this.entries = this.storage.load();
    } catch {
      this.entries = [];
    }
  }

  private persist(): void {
    this.storage.save(this.entries.map(copyEntry));
  }

  list(): OutboxEntry[] {
    this.ensureLoaded();
    return this.entries.map(copyEntry);
  }

  enqueue(kind: OutboxKind | string, payload: Record<string, unknown>): OutboxEntry {
    this.ensureLoaded();
    const entry: OutboxEntry = {
      idempotencyKey: newOutboxKey(),
      kind,
      payload: { ...payload },
      createdAt: new Date().toISOString(),
      attempts: 0,
    };
    this.entries.push(entry);
    this.persist();
    return copyEntry(entry);
  }

  discard(idempotencyKey: string): void {
    this.ensureLoaded();
    this.entries = this.entries.filter((e) => e.idempotencyKey !== idempotencyKey);
    this.persist();
  }

  clearFailed(): number {
    this.ensureLoaded();
    const before = this.entries.length;
    this.entries = this.entries.filter((e) => e.lastError === undefined);
    this.persist();
    return before - this.entries.length;
  }

  flush(sender: OutboxSender): Promise<FlushSummary> {
    if (this.running) return this.running;
    const run = this.deliver(sender).finally(() => {
      this.running = null;
    });
    this.running = run;
    return run;
  }

  private async deliver(sender: OutboxSender): Promise<FlushSummary> {
    this.ensureLoaded();
    const snapshot = this.entries.map(copyEntry);
    const snapshotKeys = new Set(snapshot.map((e) => e.idempotencyKey));
    const summary: FlushSummary = { synced: 0, failed: 0, dropped: 0 };
    const survivors: OutboxEntry[] = [];
    let index = 0;
    try {
      for (; index < snapshot.length; index++) {
        const entry = snapshot[index];
        try {
          await sender(copyEntry(entry));
          summary.synced += 1;
          continue;
        } catch (failure) {
          const status = statusOf(failure);
          const lastError = messageOf(failure);
          if (status === 401) {
            summary.failed += 1;
            survivors.push({ ...entry, lastError }, ...snapshot.slice(index + 1));
            index = snapshot.length;
            break;
          }
          const attempts = entry.attempts + 1;
          if ((isPermanentFailure(failure) && attempts >= 2) || attempts >= MAX_OUTBOX_ATTEMPTS) {
            summary.dropped += 1;
          } else {
            summary.failed += 1;
            survivors.push({ ...entry, attempts, lastError });
          }
        }
      }
    } finally {
      // Whatever stopped the loop, the entries not yet tried stay as they were, so none is lost or doubled.
      survivors.push(...snapshot.slice(index));
      const added = this.entries.filter((e) => !snapshotKeys.has(e.idempotencyKey));
      this.entries = [...survivors, ...added];
      this.persist();
    }
    return summary;
  }
}
