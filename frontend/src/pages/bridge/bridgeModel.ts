import type { BridgeLogEntry, BridgeStatus } from '../../native/wrappers';
import { trimWhiteSpace } from '../../services/text';

export interface BridgeTunnel {
  id: string;
  label: string;
  allowedTargets: string[];
  permissions: string;
}

export interface BridgeTunnelDraft {
  label: string;
  allowedTargets: string[];
  permissions: string;
}

export interface MintedTunnel {
  tunnel: BridgeTunnel;
  connectorToken: string;
}

export const CONNECTOR_TOKEN_PREFIX = 'ov_bridge_';
export const DEFAULT_LABEL = 'Linux Workstation';
export const DEFAULT_TARGETS = 'http://localhost:3000, http://127.0.0.1:8080';
export const FALLBACK_LABEL = 'Workstation Bridge';
export const VISIBLE_LOG_LINES = 15;
export const PASTE_TOKEN_MESSAGE =
  `Paste the connector token (${CONNECTOR_TOKEN_PREFIX}...) for this tunnel or create a new tunnel.`;

export function parseTargets(text: string): string[] {
  return text
    .split(',')
    .map(trimWhiteSpace)
    .filter((part) => part !== '');
}

export function tunnelDraft(label: string, targets: string, permissions: string): BridgeTunnelDraft {
  const trimmed = trimWhiteSpace(label);
  return { label: trimmed === '' ? FALLBACK_LABEL : trimmed, allowedTargets: parseTargets(targets), permissions };
}

export function tunnelsOf(answer: unknown): BridgeTunnel[] {
  if (typeof answer !== 'object' || answer === null) return [];
  const tunnels = (answer as { tunnels?: unknown }).tunnels;
  return Array.isArray(tunnels) ? (tunnels as BridgeTunnel[]) : [];
}

export function isConnected(status: BridgeStatus, tunnelId: string): boolean {
  return status.running === true && status.tunnelId === tunnelId;
}

export function visibleLogs(logs: readonly BridgeLogEntry[]): BridgeLogEntry[] {
  return logs.slice(-VISIBLE_LOG_LINES);
}

/**
 * A key per visible log line that stays with the line while newer lines push older ones out: a new bridge job
 * makes one row and drops one, and the engine lays out that row alone. Rewriting every row's text instead left
 * some 60% more garbage per job in the engine's collected heap (measured over minutes of bridge jobs). Equal lines
 * are told apart by their order.
 */
export function logLineKeys(entries: readonly BridgeLogEntry[]): string[] {
  const seen = new Map<string, number>();
  return entries.map((entry) => {
    const base = `${entry.at}|${entry.level}|${entry.message}`;
    const count = seen.get(base) ?? 0;
    seen.set(base, count + 1);
    return `${base}|${count}`;
  });
}

export function timeOfDay(at: number): string {
  return new Date(at).toLocaleTimeString();
}

export function statusHeadline(status: BridgeStatus): string {
  return status.running ? `Local Bridge: Connected (${status.tunnelId ?? ''})` : 'Local Bridge: Stopped';
}

export function statusDetail(status: BridgeStatus): string {
  const jobs = `Jobs completed: ${status.jobsCompleted}`;
  return status.lastPingAt ? `${jobs} \u00b7 Last heartbeat ${timeOfDay(status.lastPingAt)}` : jobs;
}

export function errorMessage(failure: unknown, fallback: string): string {
  return failure instanceof Error ? failure.message : fallback;
}
