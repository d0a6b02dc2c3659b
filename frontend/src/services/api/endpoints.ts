import { isRecord } from '../text';
import type { ApiRequestOptions, ApiTransport } from './request';

type Json = Record<string, unknown>;
/** A record sent as the JSON body as it stands. */
type Payload = object;

/** What one named operation asks for; the client turns it into a request or, for `link`, a URL text. */
export interface RequestPlan {
  method: 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
  path: string;
  body?: unknown;
  form?: FormData;
  headers?: Record<string, string>;
  idempotencyKey?: string;
  link?: true;
  reshape?: (answer: unknown) => unknown;
}

export type LinkPlan = RequestPlan & { link: true };

export interface PlanContext {
  workspaceId: string | null;
  teamId: string | null;
}

type Planner = (ctx: PlanContext, ...args: any[]) => RequestPlan;
interface PlannerTree {
  [name: string]: Planner | PlannerTree;
}

const enc = encodeURIComponent;

function given(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** Optional keys assembled into a form-encoded query, each only when present and not empty. */
function query(pairs: [string, unknown][]): string {
  const params = new URLSearchParams();
  for (const [key, value] of pairs) if (given(value)) params.append(key, String(value));
  return params.toString();
}

function optionalQuery(path: string, pairs: [string, unknown][]): string {
  const q = query(pairs);
  return q === '' ? path : `${path}?${q}`;
}

function single(path: string, key: string, value: unknown): string {
  return given(value) ? `${path}?${key}=${enc(String(value))}` : path;
}

const get = (path: string): RequestPlan => ({ method: 'GET', path });
const send = (method: RequestPlan['method'], path: string, body?: unknown): RequestPlan =>
  body === undefined ? { method, path } : { method, path, body };
const record = (value: unknown): Json => (isRecord(value) ? value : {});

const DECISIONS: Record<string, string> = {
  approved: 'approve',
  rejected: 'reject',
  rework: 'request_clarification',
};

function ledgerShape(answer: unknown) {
  const a = record(answer);
  const receipts = a.data ?? a.receipts ?? [];
  return { receipts, nextCursor: a.nextCursor ?? null, hasMore: a.hasMore ?? false };
}

export const OPERATIONS = {
  context: {
    get: () => get('/api/v2/context'),
  },
  workspaces: {
    list: () => get('/api/v2/workspaces'),
    create: (_c: PlanContext, name: string, accent: string) => send('POST', '/api/v2/workspaces', { name, accent }),
    update: (_c: PlanContext, fields: Payload) => {
      const f = record(fields);
      return send('PATCH', '/api/v2/workspaces', { ...f, workspace_id: f.workspace_id ?? f.workspaceId ?? f.id });
    },
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/workspaces?id=${enc(id)}`),
    members: {
      list: () => get('/api/v2/workspaces/members'),
      add: (_c: PlanContext, email: string, role: string) =>
        send('POST', '/api/v2/workspaces/members', { email, role }),
      remove: (_c: PlanContext, memberId: string) =>
        send('DELETE', `/api/v2/workspaces/members?memberId=${enc(memberId)}`),
    },
    env: {
      list: () => get('/api/v2/workspace-env'),
      set: (_c: PlanContext, name: string, value: string) =>
        send('POST', '/api/v2/workspace-env', { key_name: name, key: name, value }),
      remove: (_c: PlanContext, name: string) => send('DELETE', `/api/v2/workspace-env?key_name=${enc(name)}`),
    },
  },
  runs: {
    list: () => get('/api/v2/runs'),
    live: () => get('/api/v2/runs/live'),
    startDetached: (c: PlanContext, fields: Payload) => {
      const { teamId: _ignored, ...f } = record(fields);
      const body: Json = { ...f, detached: true, standalone: f.standalone ?? true };
      const workspace = f.workspace_id ?? c.workspaceId;
      if (workspace !== undefined && workspace !== null) body.workspace_id = workspace;
      else delete body.workspace_id;
      if (c.teamId) body.teamId = c.teamId;
      return { ...send('POST', '/api/v2/runs', body), headers: { Accept: 'application/json' } };
    },
    // An outbox may pass its entry's key so a resent steer is not applied twice; without one each call gets a new key.
    steer: (_c: PlanContext, payload: Payload, idempotencyKey?: string) => ({
      ...send('POST', '/api/v2/runs/steer', payload),
      idempotencyKey,
    }),
    pause: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/runs/pause', payload),
    stop: (_c: PlanContext, opts: { thread?: string; run?: string } = {}) =>
      send('DELETE', `/api/v2/runs?${query([['thread', opts?.thread], ['run', opts?.run]])}`),
    undo: (_c: PlanContext, runId: string) => send('POST', `/api/v2/runs/${enc(runId)}/undo`),
  },
  threads: {
    list: (c: PlanContext, workspace?: string) => get(single('/api/v2/threads', 'workspace', workspace || c.workspaceId)),
    rename: (_c: PlanContext, id: string, title: string) => send('PATCH', `/api/v2/threads/${enc(id)}`, { title }),
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/threads/${enc(id)}`),
    transcript: (_c: PlanContext, id: string) => get(`/api/v2/threads/${enc(id)}/transcript`),
  },
  rooms: {
    list: (_c: PlanContext, thread?: string) => get(single('/api/v2/rooms', 'thread', thread)),
    action: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/rooms', payload),
  },
  missions: {
    list: (c: PlanContext, opts: { attention?: boolean; limit?: number; workspace?: string } = {}) =>
      get(
        optionalQuery('/api/v2/missions', [
          ['attention', opts?.attention === true ? '1' : undefined],
          ['limit', opts?.limit ? opts.limit : undefined],
          ['workspace', opts?.workspace || c.workspaceId],
        ]),
      ),
    get: (_c: PlanContext, id: string) => get(`/api/v2/missions/${enc(id)}`),
    act: (_c: PlanContext, id: string, payload: Payload) => send('POST', `/api/v2/missions/${enc(id)}`, payload),
    dismiss: (_c: PlanContext, id: string) => send('POST', `/api/v2/missions/${enc(id)}`, { action: 'dismiss' }),
    markReviewed: (_c: PlanContext, id: string) =>
      send('POST', `/api/v2/missions/${enc(id)}`, { action: 'mark_reviewed' }),
  },
  approvals: {
    list: () => get('/api/v2/approvals'),
    decide: (_c: PlanContext, id: string, decision: Payload, idempotencyKey?: string) => {
      const d = record(decision);
      const raw = d.decision;
      const body: Json = { decision: typeof raw === 'string' && Object.hasOwn(DECISIONS, raw) ? DECISIONS[raw] : raw };
      const reason = given(d.reason) ? d.reason : d.note;
      if (given(reason)) body.reason = reason;
      if (given(d.attachmentArtifactId)) body.attachmentArtifactId = d.attachmentArtifactId;
      return { ...send('POST', `/api/v2/approvals/${enc(id)}`, body), idempotencyKey };
    },
    mobileList: () => get('/api/v2/mobile-approvals'),
    mobileDecide: (_c: PlanContext, payload: Payload, idempotencyKey?: string) => ({
      ...send('POST', '/api/v2/mobile-approvals', payload),
      idempotencyKey,
    }),
    disagreements: () => get('/api/v2/disagreements'),
    resolveDisagreement: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/disagreements', payload),
    ledger: () => ({ ...get('/api/ledger'), reshape: ledgerShape }),
    rewind: (_c: PlanContext, entryId: string) =>
      send('POST', '/api/ledger', { action: 'rewind', ledgerEntryId: entryId, receiptId: entryId }),
  },
  agents: {
    list: () => get('/api/v2/agents'),
    update: (_c: PlanContext, id: string, payload: Payload) => send('PATCH', `/api/v2/agents/${enc(id)}`, payload),
    personality: (_c: PlanContext, agent?: string) => get(single('/api/v2/agents/personality', 'agent', agent)),
    updatePersonality: (_c: PlanContext, payload: Payload) => send('PATCH', '/api/v2/agents/personality', payload),
  },
  staff: {
    list: () => get('/api/staff'),
    update: (_c: PlanContext, id: string, payload: Payload) => send('PATCH', `/api/staff/${enc(id)}`, payload),
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/staff/${enc(id)}`),
    hire: (_c: PlanContext, payload: Payload) => send('POST', '/api/staff', payload),
    rolePacks: () => get('/api/role-packs'),
    keys: {
      list: () => get('/api/staff/keys'),
      mint: (_c: PlanContext, payload: Payload) => send('POST', '/api/staff/keys', payload),
      revoke: (_c: PlanContext, keyId: string) => send('DELETE', `/api/staff/keys?keyId=${enc(keyId)}`),
    },
  },
  files: {
    list: (c: PlanContext, opts: { path?: string; workspace?: string; view?: string } = {}) =>
      get(
        `/api/v2/files?${query([
          ['path', opts?.path],
          ['workspace', opts?.workspace || c.workspaceId],
          ['view', opts?.view],
        ])}`,
      ),
    readBody: (_c: PlanContext, id: string) => send('POST', '/api/v2/files', { id }),
    mkdir: (c: PlanContext, path: string, workspace?: string) =>
      send('PUT', '/api/v2/files', { path, workspace: workspace || c.workspaceId }),
    rename: (_c: PlanContext, id: string, name: string) => send('PATCH', '/api/v2/files', { id, name }),
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/files?id=${enc(id)}`),
    uploadMultipart: (_c: PlanContext, form: FormData): RequestPlan => ({
      method: 'POST',
      path: '/api/v2/files/upload',
      form,
    }),
    downloadUrl: (_c: PlanContext, id: string): LinkPlan => ({
      method: 'GET',
      path: `/api/v2/files/${enc(id)}/download`,
      link: true,
    }),
    storage: () => get('/api/v2/storage'),
    artifacts: () => get('/api/v2/artifacts'),
  },
  desktop: {
    vncUrl: (_c: PlanContext, session: string) => get(`/api/v2/desktop?session=${enc(session)}`),
    touchScreenshot: (_c: PlanContext, session: string) => get(`/api/v2/desktop/touch?session=${enc(session)}`),
    accessibilityTree: (_c: PlanContext, session: string) =>
      get(`/api/v2/desktop/touch?session=${enc(session)}&action=a11y`),
    touchBinaryUrl: (_c: PlanContext, session: string): LinkPlan => ({
      method: 'GET',
      path: `/api/v2/desktop/touch?session=${enc(session)}&format=binary`,
      link: true,
    }),
    touchGesture: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/desktop/touch', payload),
    previewUrl: (_c: PlanContext, session: string, port: number) =>
      get(`/api/v2/preview?session=${enc(session)}&port=${port}`),
    deskControl: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/desk', payload),
  },
  runtime: {
    list: () => get('/api/v2/runtime'),
    launch: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/runtime', payload),
    terminate: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/runtime/${enc(id)}`),
  },
  schedules: {
    list: () => get('/api/v2/schedules'),
    create: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/schedules', payload),
    update: (_c: PlanContext, id: string, payload: Payload) => send('PATCH', `/api/v2/schedules/${enc(id)}`, payload),
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/schedules?id=${enc(id)}`),
  },
  connections: {
    list: () => get('/api/v2/connections'),
    connect: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/connections', payload),
    disconnect: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/connections?id=${enc(id)}`),
  },
  skills: {
    list: () => get('/api/v2/skills'),
    playbooks: () => get('/api/v2/playbooks'),
    train: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/skills/train', payload),
  },
  mail: {
    handles: () => get('/api/v2/mail/handles'),
    checkHandle: (_c: PlanContext, handle: string) => get(`/api/v2/mail/handles?check=${enc(handle)}`),
    claimHandle: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/mail/handles', payload),
    toggleHandle: (_c: PlanContext, payload: Payload) => send('PATCH', '/api/v2/mail/handles', payload),
    messages: (_c: PlanContext, folder?: string, handleId?: string) =>
      get(optionalQuery('/api/v2/mail/messages', [['folder', folder], ['handleId', handleId]])),
    send: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/mail/messages', payload),
  },
  memory: {
    list: (c: PlanContext, workspace?: string) => get(single('/api/v2/memory', 'workspace', workspace || c.workspaceId)),
    update: (_c: PlanContext, payload: Payload) => send('PATCH', '/api/v2/memory', payload),
    remove: (_c: PlanContext, id: string) => send('DELETE', `/api/v2/memory?id=${enc(id)}`),
  },
  notifications: {
    list: () => get('/api/v2/notifications'),
    markRead: (_c: PlanContext, id: string, recorded?: unknown) =>
      send('POST', '/api/v2/notifications', { action: 'read', id, recorded }),
    markAllRead: () => send('POST', '/api/v2/notifications', { action: 'read_all' }),
    morningBriefing: () => get('/api/v2/morning-briefing'),
  },
  push: {
    listDevices: () => get('/api/v2/push/devices'),
    registerDevice: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/push/devices', payload),
    unregisterDevice: (_c: PlanContext, opts: { id?: string; token?: string } = {}) =>
      send('DELETE', optionalQuery('/api/v2/push/devices', [['id', opts?.id], ['token', opts?.token]])),
  },
  activity: {
    list: () => get('/api/v2/activity'),
    timeline: (_c: PlanContext, days: number = 14) => get(`/api/v2/timeline?days=${days}`),
  },
  analytics: {
    get: () => get('/api/v2/analytics'),
    usage: () => get('/api/v2/usage'),
  },
  reports: {
    get: (_c: PlanContext, thread?: string) => get(single('/api/v2/reports', 'thread', thread)),
  },
  billing: {
    summary: () => get('/api/v2/billing'),
    checkoutUrl: (_c: PlanContext, payload: Payload) => send('POST', '/api/checkout/initialize', payload),
  },
  account: {
    get: () => get('/api/v2/account'),
    update: (_c: PlanContext, payload: Payload) => send('PATCH', '/api/v2/account', payload),
    teams: () => get('/api/v2/account/teams'),
    switchTeam: (_c: PlanContext, teamId: string) => send('POST', '/api/v2/account/teams', { teamId }),
    onboarding: () => get('/api/v2/onboarding'),
    completeOnboarding: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/onboarding', payload),
    outOfOffice: () => get('/api/v2/out-of-office'),
    setOutOfOffice: (_c: PlanContext, payload: Payload) => send('POST', '/api/v2/out-of-office', payload),
  },
  settings: {
    get: () => get('/api/v2/settings'),
    update: (_c: PlanContext, payload: Payload) => send('PATCH', '/api/v2/settings', payload),
  },
  bridge: {
    list: () => get('/api/bridge'),
    create: (_c: PlanContext, draft: Payload) => send('POST', '/api/bridge', draft),
    revoke: (_c: PlanContext, tunnelId: string) => send('DELETE', `/api/bridge?tunnelId=${enc(tunnelId)}`),
  },
  releases: {
    latest: () => get('/api/releases/latest'),
  },
} satisfies PlannerTree;

type Bound<T> = {
  [K in keyof T]: T[K] extends (ctx: PlanContext, ...args: infer A) => LinkPlan
    ? (...args: A) => string
    : T[K] extends (ctx: PlanContext, ...args: infer A) => RequestPlan
      ? (...args: A) => Promise<any>
      : Bound<T[K]>;
};

/** The named operations as they appear on the client: `client.workspaces.members.add(email, role)`. */
export type Operations = Bound<typeof OPERATIONS>;

/** Every operation's dotted name with its planner, in table order. */
export function operationList(tree: PlannerTree = OPERATIONS, prefix = ''): [string, Planner][] {
  return Object.entries(tree).flatMap(([name, node]) =>
    typeof node === 'function' ? [[`${prefix}${name}`, node] as [string, Planner]] : operationList(node, `${prefix}${name}.`),
  );
}

export function linkFor(client: ApiTransport, plan: RequestPlan): string {
  return `${client.baseUrl}${plan.path}`;
}

export function execute(client: ApiTransport, plan: RequestPlan): Promise<unknown> {
  const options: ApiRequestOptions = { method: plan.method };
  if (plan.form) {
    options.body = plan.form;
    options.skipJsonContentType = true;
  } else if (plan.body !== undefined) {
    options.body = JSON.stringify(plan.body);
  }
  if (plan.headers) options.headers = plan.headers;
  if (plan.idempotencyKey) options.idempotencyKey = plan.idempotencyKey;
  const answer = client.requestJson(plan.path, options);
  return plan.reshape ? answer.then(plan.reshape) : answer;
}

export function bindOperations(client: ApiTransport): Operations {
  const bind = (tree: PlannerTree): Record<string, unknown> =>
    Object.fromEntries(
      Object.entries(tree).map(([name, node]) => [
        name,
        typeof node === 'function'
          ? (...args: unknown[]) => {
              const ctx = { workspaceId: client.getWorkspaceId(), teamId: client.getTeamId() };
              let plan: RequestPlan;
              try {
                plan = node(ctx, ...args);
              } catch (error) {
                return Promise.reject(error);
              }
              return plan.link ? linkFor(client, plan) : execute(client, plan);
            }
          : bind(node),
      ]),
    );
  return bind(OPERATIONS) as Operations;
}
