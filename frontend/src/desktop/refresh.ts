import { isRecord } from '../services/text';

export type Json = Record<string, unknown>;

export interface WorkspaceMeta {
  limit: number | null;
  owned: number;
  canCreate: boolean;
  tier: string;
}

export interface AvailableUpdate {
  version: string;
  installerUrl: string | null;
}

/** The seven answers of one refresh, each already replaced by its fallback when the request failed. */
export interface RefreshAnswers {
  context: unknown;
  teams: unknown;
  workspaces: unknown;
  live: unknown;
  notifications: unknown;
  runtime: unknown;
  onboarding: unknown;
}

export const REFRESH_FALLBACKS: RefreshAnswers = {
  context: null,
  teams: { teams: [], activeTeamId: null },
  workspaces: {},
  live: { runs: [], live: 0 },
  notifications: { unread: 0 },
  runtime: {},
  onboarding: { onboarded: true },
};

/** What one refresh decides, given the ids that are active when its answers arrive. */
export interface RefreshOutcome {
  needsOnboarding: boolean | undefined;
  contextData: Json | undefined;
  teams: Json[];
  activeTeamId: string | undefined;
  workspaces: Json[];
  workspaceMeta: WorkspaceMeta;
  activeWorkspaceId: string | undefined;
  liveRunCount: number;
  unreadCount: number;
  activeSandboxId: string | undefined;
}

function record(value: unknown): Json {
  return isRecord(value) ? value : {};
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

function records(value: unknown): Json[] {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

function idOf(value: unknown): string | undefined {
  if (!isRecord(value)) return undefined;
  const id = value.id;
  if (typeof id === 'string' && id !== '') return id;
  if (typeof id === 'number') return String(id);
  return undefined;
}

function idText(value: unknown): string | undefined {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number') return String(value);
  return undefined;
}

const RUNNING_STATES = new Set(['running', 'ready', 'active']);

export function decideRefresh(
  answers: RefreshAnswers,
  current: { activeWorkspaceId: string | null; activeSandboxId: string | null },
): RefreshOutcome {
  const context = isRecord(answers.context) ? answers.context : null;
  const ctx = context ?? {};
  const teamsAnswer = record(answers.teams);
  const wsAnswer = record(answers.workspaces);
  const live = record(answers.live);
  const notifications = record(answers.notifications);
  const runtime = record(answers.runtime);
  const onboarded = record(answers.onboarding).onboarded;

  const teams =
    Array.isArray(ctx.teams) && ctx.teams.length > 0
      ? records(ctx.teams)
      : Array.isArray(teamsAnswer.teams)
        ? records(teamsAnswer.teams)
        : [];
  const activeTeamId = idText(ctx.teamId) ?? idText(teamsAnswer.activeTeamId) ?? idOf(teams[0]);

  const workspaces = Array.isArray(wsAnswer.workspaces)
    ? records(wsAnswer.workspaces)
    : Array.isArray(ctx.workspaces)
      ? records(ctx.workspaces)
      : [];
  const workspaceMeta: WorkspaceMeta = {
    limit: 'limit' in wsAnswer && typeof wsAnswer.limit === 'number' ? wsAnswer.limit : null,
    owned: typeof wsAnswer.owned === 'number' ? wsAnswer.owned : workspaces.length,
    canCreate: typeof wsAnswer.canCreate === 'boolean' ? wsAnswer.canCreate : true,
    tier: present(wsAnswer.tier) ? String(wsAnswer.tier) : present(ctx.tier) ? String(ctx.tier) : 'Free',
  };

  let activeWorkspaceId: string | undefined;
  const chosen = current.activeWorkspaceId;
  const missing = chosen === null || (workspaces.length > 0 && !workspaces.some((w) => idOf(w) === chosen));
  if (missing) {
    activeWorkspaceId =
      idOf(ctx.activeWorkspace) ?? idOf(workspaces.find((w) => w.isActive === true)) ?? idOf(workspaces[0]);
  }

  const liveRunCount =
    typeof live.live === 'number' ? live.live : Array.isArray(live.runs) ? live.runs.length : 0;
  const unreadCount = typeof notifications.unread === 'number' ? notifications.unread : 0;

  let activeSandboxId: string | undefined;
  if (current.activeSandboxId === null) {
    const instance = records(runtime.runtime_instances).find(
      (r) => typeof r.state === 'string' && RUNNING_STATES.has(r.state),
    );
    activeSandboxId = idOf(instance);
  }

  return {
    needsOnboarding: onboarded === false ? true : onboarded === true ? false : undefined,
    contextData: context ?? undefined,
    teams,
    activeTeamId,
    workspaces,
    workspaceMeta,
    activeWorkspaceId,
    liveRunCount,
    unreadCount,
    activeSandboxId,
  };
}

function versionParts(version: string): [number, number, number] {
  const parts = version.split('.');
  const part = (i: number) => {
    const text = parts[i];
    return text !== undefined && /^[+-]?\d+$/u.test(text) ? Number.parseInt(text, 10) : 0;
  };
  return [part(0), part(1), part(2)];
}

export function isNewerVersion(release: string, current: string): boolean {
  const [a, b, c] = versionParts(release);
  const [x, y, z] = versionParts(current);
  return a > x || (a === x && b > y) || (a === x && b === y && c > z);
}

/** undefined when the answer says nothing (no version): the known update then stands. */
export function decideRelease(answer: unknown, appVersion: string): AvailableUpdate | null | undefined {
  if (!isRecord(answer)) return undefined;
  const version = answer.version;
  if (typeof version !== 'string' && typeof version !== 'number') return undefined;
  const text = String(version);
  if (text === '') return undefined;
  if (!isNewerVersion(text, appVersion)) return null;
  const windows = record(answer.windows);
  return { version: text, installerUrl: typeof windows.installerUrl === 'string' ? windows.installerUrl : null };
}
