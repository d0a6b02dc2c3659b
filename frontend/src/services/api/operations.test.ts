import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { header, json, startServer, type TestServer } from '../testing/httpServer';
import { OrvaneApiClient } from './client';
import { operationList } from './endpoints';

const noAuth = { getSession: async () => null, refreshSession: async () => null };

// name, arguments, method, path with query: every operation of the API, written out independently of the table.
const EXPECTED: [string, unknown[], string, string][] = [
  ['context.get', [], 'GET', '/api/v2/context'],
  ['workspaces.list', [], 'GET', '/api/v2/workspaces'],
  ['workspaces.create', ['Ops', 'gold'], 'POST', '/api/v2/workspaces'],
  ['workspaces.update', [{ id: 'w1' }], 'PATCH', '/api/v2/workspaces'],
  ['workspaces.remove', ['w 1'], 'DELETE', '/api/v2/workspaces?id=w%201'],
  ['workspaces.members.list', [], 'GET', '/api/v2/workspaces/members'],
  ['workspaces.members.add', ['a@b.c', 'admin'], 'POST', '/api/v2/workspaces/members'],
  ['workspaces.members.remove', ['m/1'], 'DELETE', '/api/v2/workspaces/members?memberId=m%2F1'],
  ['workspaces.env.list', [], 'GET', '/api/v2/workspace-env'],
  ['workspaces.env.set', ['TOKEN', 'v'], 'POST', '/api/v2/workspace-env'],
  ['workspaces.env.remove', ['A&B'], 'DELETE', '/api/v2/workspace-env?key_name=A%26B'],
  ['runs.list', [], 'GET', '/api/v2/runs'],
  ['runs.live', [], 'GET', '/api/v2/runs/live'],
  ['runs.startDetached', [{ goal: 'g' }], 'POST', '/api/v2/runs'],
  ['runs.steer', [{ run: 'r' }], 'POST', '/api/v2/runs/steer'],
  ['runs.pause', [{ run: 'r' }], 'POST', '/api/v2/runs/pause'],
  ['runs.stop', [{ thread: 't 1', run: 'r' }], 'DELETE', '/api/v2/runs?thread=t+1&run=r'],
  ['runs.undo', ['r/1'], 'POST', '/api/v2/runs/r%2F1/undo'],
  ['threads.list', [], 'GET', '/api/v2/threads'],
  ['threads.rename', ['t1', 'New'], 'PATCH', '/api/v2/threads/t1'],
  ['threads.remove', ['t1'], 'DELETE', '/api/v2/threads/t1'],
  ['threads.transcript', ['t1'], 'GET', '/api/v2/threads/t1/transcript'],
  ['rooms.list', ['th'], 'GET', '/api/v2/rooms?thread=th'],
  ['rooms.action', [{ a: 1 }], 'POST', '/api/v2/rooms'],
  ['missions.list', [{ attention: true, limit: 5 }], 'GET', '/api/v2/missions?attention=1&limit=5'],
  ['missions.get', ['m1'], 'GET', '/api/v2/missions/m1'],
  ['missions.act', ['m1', { action: 'x' }], 'POST', '/api/v2/missions/m1'],
  ['missions.dismiss', ['m1'], 'POST', '/api/v2/missions/m1'],
  ['missions.markReviewed', ['m1'], 'POST', '/api/v2/missions/m1'],
  ['approvals.list', [], 'GET', '/api/v2/approvals'],
  ['approvals.decide', ['a1', { decision: 'approved' }, 'key-1'], 'POST', '/api/v2/approvals/a1'],
  ['approvals.mobileList', [], 'GET', '/api/v2/mobile-approvals'],
  ['approvals.mobileDecide', [{ id: 'a1' }, 'key-2'], 'POST', '/api/v2/mobile-approvals'],
  ['approvals.disagreements', [], 'GET', '/api/v2/disagreements'],
  ['approvals.resolveDisagreement', [{ id: 'd' }], 'POST', '/api/v2/disagreements'],
  ['approvals.ledger', [], 'GET', '/api/ledger'],
  ['approvals.rewind', ['e1'], 'POST', '/api/ledger'],
  ['agents.list', [], 'GET', '/api/v2/agents'],
  ['agents.update', ['ag', { x: 1 }], 'PATCH', '/api/v2/agents/ag'],
  ['agents.personality', ['tobren'], 'GET', '/api/v2/agents/personality?agent=tobren'],
  ['agents.updatePersonality', [{ x: 1 }], 'PATCH', '/api/v2/agents/personality'],
  ['staff.list', [], 'GET', '/api/staff'],
  ['staff.update', ['s1', { x: 1 }], 'PATCH', '/api/staff/s1'],
  ['staff.remove', ['s1'], 'DELETE', '/api/staff/s1'],
  ['staff.hire', [{ x: 1 }], 'POST', '/api/staff'],
  ['staff.rolePacks', [], 'GET', '/api/role-packs'],
  ['staff.keys.list', [], 'GET', '/api/staff/keys'],
  ['staff.keys.mint', [{ x: 1 }], 'POST', '/api/staff/keys'],
  ['staff.keys.revoke', ['k 1'], 'DELETE', '/api/staff/keys?keyId=k%201'],
  ['files.list', [], 'GET', '/api/v2/files?'],
  ['files.readBody', ['f1'], 'POST', '/api/v2/files'],
  ['files.mkdir', ['/docs'], 'PUT', '/api/v2/files'],
  ['files.rename', ['f1', 'n'], 'PATCH', '/api/v2/files'],
  ['files.remove', ['f1'], 'DELETE', '/api/v2/files?id=f1'],
  ['files.uploadMultipart', [new FormData()], 'POST', '/api/v2/files/upload'],
  ['files.storage', [], 'GET', '/api/v2/storage'],
  ['files.artifacts', [], 'GET', '/api/v2/artifacts'],
  ['desktop.vncUrl', ['s1'], 'GET', '/api/v2/desktop?session=s1'],
  ['desktop.touchScreenshot', ['s1'], 'GET', '/api/v2/desktop/touch?session=s1'],
  ['desktop.accessibilityTree', ['s1'], 'GET', '/api/v2/desktop/touch?session=s1&action=a11y'],
  ['desktop.touchGesture', [{ x: 1 }], 'POST', '/api/v2/desktop/touch'],
  ['desktop.previewUrl', ['s1', 3000], 'GET', '/api/v2/preview?session=s1&port=3000'],
  ['desktop.deskControl', [{ x: 1 }], 'POST', '/api/v2/desk'],
  ['runtime.list', [], 'GET', '/api/v2/runtime'],
  ['runtime.launch', [{ x: 1 }], 'POST', '/api/v2/runtime'],
  ['runtime.terminate', ['r1'], 'DELETE', '/api/v2/runtime/r1'],
  ['schedules.list', [], 'GET', '/api/v2/schedules'],
  ['schedules.create', [{ x: 1 }], 'POST', '/api/v2/schedules'],
  ['schedules.update', ['s1', { x: 1 }], 'PATCH', '/api/v2/schedules/s1'],
  ['schedules.remove', ['s1'], 'DELETE', '/api/v2/schedules?id=s1'],
  ['connections.list', [], 'GET', '/api/v2/connections'],
  ['connections.connect', [{ x: 1 }], 'POST', '/api/v2/connections'],
  ['connections.disconnect', ['c1'], 'DELETE', '/api/v2/connections?id=c1'],
  ['skills.list', [], 'GET', '/api/v2/skills'],
  ['skills.playbooks', [], 'GET', '/api/v2/playbooks'],
  ['skills.train', [{ x: 1 }], 'POST', '/api/v2/skills/train'],
  ['mail.handles', [], 'GET', '/api/v2/mail/handles'],
  ['mail.checkHandle', ['me@x'], 'GET', '/api/v2/mail/handles?check=me%40x'],
  ['mail.claimHandle', [{ x: 1 }], 'POST', '/api/v2/mail/handles'],
  ['mail.toggleHandle', [{ x: 1 }], 'PATCH', '/api/v2/mail/handles'],
  ['mail.messages', [], 'GET', '/api/v2/mail/messages'],
  ['mail.send', [{ x: 1 }], 'POST', '/api/v2/mail/messages'],
  ['memory.list', [], 'GET', '/api/v2/memory'],
  ['memory.update', [{ x: 1 }], 'PATCH', '/api/v2/memory'],
  ['memory.remove', ['m1'], 'DELETE', '/api/v2/memory?id=m1'],
  ['notifications.list', [], 'GET', '/api/v2/notifications'],
  ['notifications.markRead', ['n1', true], 'POST', '/api/v2/notifications'],
  ['notifications.markAllRead', [], 'POST', '/api/v2/notifications'],
  ['notifications.morningBriefing', [], 'GET', '/api/v2/morning-briefing'],
  ['push.listDevices', [], 'GET', '/api/v2/push/devices'],
  ['push.registerDevice', [{ x: 1 }], 'POST', '/api/v2/push/devices'],
  ['push.unregisterDevice', [{ id: 'd1', token: 't' }], 'DELETE', '/api/v2/push/devices?id=d1&token=t'],
  ['activity.list', [], 'GET', '/api/v2/activity'],
  ['activity.timeline', [], 'GET', '/api/v2/timeline?days=14'],
  ['analytics.get', [], 'GET', '/api/v2/analytics'],
  ['analytics.usage', [], 'GET', '/api/v2/usage'],
  ['reports.get', [], 'GET', '/api/v2/reports'],
  ['billing.summary', [], 'GET', '/api/v2/billing'],
  ['billing.checkoutUrl', [{ plan: 'pro' }], 'POST', '/api/checkout/initialize'],
  ['account.get', [], 'GET', '/api/v2/account'],
  ['account.update', [{ x: 1 }], 'PATCH', '/api/v2/account'],
  ['account.teams', [], 'GET', '/api/v2/account/teams'],
  ['account.switchTeam', ['t1'], 'POST', '/api/v2/account/teams'],
  ['account.onboarding', [], 'GET', '/api/v2/onboarding'],
  ['account.completeOnboarding', [{ x: 1 }], 'POST', '/api/v2/onboarding'],
  ['account.outOfOffice', [], 'GET', '/api/v2/out-of-office'],
  ['account.setOutOfOffice', [{ x: 1 }], 'POST', '/api/v2/out-of-office'],
  ['settings.get', [], 'GET', '/api/v2/settings'],
  ['settings.update', [{ x: 1 }], 'PATCH', '/api/v2/settings'],
  ['bridge.list', [], 'GET', '/api/bridge'],
  ['bridge.create', [{ label: 'l', allowedTargets: [], permissions: 'read_only' }], 'POST', '/api/bridge'],
  ['bridge.revoke', ['t/1 x'], 'DELETE', '/api/bridge?tunnelId=t%2F1%20x'],
  ['releases.latest', [], 'GET', '/api/releases/latest'],
];

const LINKS: [string, unknown[], string][] = [
  ['files.downloadUrl', ['f 1'], '/api/v2/files/f%201/download'],
  ['desktop.touchBinaryUrl', ['s&1'], '/api/v2/desktop/touch?session=s%261&format=binary'],
];

// The request function sees the URL text as the client formed it; on the wire an empty query's "?" is dropped.
const sent: string[] = [];
const recordingFetch = (input: string, init?: RequestInit) => {
  sent.push(input);
  return fetch(input, init);
};

function operation(client: OrvaneApiClient, name: string): (...args: unknown[]) => unknown {
  let node: any = client;
  for (const part of name.split('.')) node = node?.[part];
  return node;
}

describe('named operations', () => {
  let server: TestServer;
  let client: OrvaneApiClient;

  beforeAll(async () => {
    server = await startServer(() => json(200, {}));
    client = new OrvaneApiClient({
      baseUrl: `${server.origin}/`,
      platform: 'windows',
      auth: noAuth,
      fetchImpl: recordingFetch,
    });
  });
  afterAll(() => server.close());

  test('the table holds exactly the 115 operations', () => {
    const names = operationList().map(([name]) => name);
    expect(names).toHaveLength(115);
    expect([...names].sort()).toEqual([...EXPECTED.map(([n]) => n), ...LINKS.map(([n]) => n)].sort());
  });

  test('each operation sends its method and path', async () => {
    const seen: string[] = [];
    for (const [name, args] of EXPECTED) {
      server.requests.length = 0;
      sent.length = 0;
      await operation(client, name)(...args);
      seen.push(`${name} ${server.requests[0].method} ${sent[0].slice(server.origin.length)}`);
    }
    expect(seen).toEqual(EXPECTED.map(([name, , method, path]) => `${name} ${method} ${path}`));
  });

  test('the two URL operations return a text and send nothing', () => {
    server.requests.length = 0;
    for (const [name, args, path] of LINKS) expect(operation(client, name)(...args)).toBe(`${server.origin}${path}`);
    expect(server.requests).toHaveLength(0);
  });

  test.each([
    ['runs.stop without options keeps the "?"', 'runs.stop', [], '/api/v2/runs?'],
    ['runs.stop form-encodes its values', 'runs.stop', [{ thread: 'a b+c', run: 'é*' }], '/api/v2/runs?thread=a+b%2Bc&run=%C3%A9*'],
    ['missions.list leaves out a zero limit and a false flag', 'missions.list', [{ attention: false, limit: 0 }], '/api/v2/missions?workspace=ws+1'],
    ['missions.list takes the client workspace', 'missions.list', [{}], '/api/v2/missions?workspace=ws+1'],
    ['files.list with all keys', 'files.list', [{ path: '/a b', view: 'grid' }], '/api/v2/files?path=%2Fa+b&workspace=ws+1&view=grid'],
    ['files.list option beats the client workspace', 'files.list', [{ workspace: 'w2' }], '/api/v2/files?workspace=w2'],
    ['mail.messages with one key', 'mail.messages', [undefined, 'h 1'], '/api/v2/mail/messages?handleId=h+1'],
    ['mail.messages with both keys', 'mail.messages', ['in box', 'h'], '/api/v2/mail/messages?folder=in+box&handleId=h'],
    ['push.unregisterDevice without keys', 'push.unregisterDevice', [{}], '/api/v2/push/devices'],
    ['push.unregisterDevice skips empty values', 'push.unregisterDevice', [{ id: '', token: 't=1' }], '/api/v2/push/devices?token=t%3D1'],
    ['threads.list uses the client workspace, URI-encoded', 'threads.list', [], '/api/v2/threads?workspace=ws%201'],
    ['memory.list prefers its argument', 'memory.list', ['w/2'], '/api/v2/memory?workspace=w%2F2'],
    ['activity.timeline inserts the number', 'activity.timeline', [30], '/api/v2/timeline?days=30'],
  ])('%s', async (_label, name, args, path) => {
    const scoped = new OrvaneApiClient({
      baseUrl: server.origin,
      platform: 'windows',
      auth: noAuth,
      initialWorkspaceId: 'ws 1',
      fetchImpl: recordingFetch,
    });
    sent.length = 0;
    await operation(scoped, name as string)(...(args as unknown[]));
    expect(sent[0].slice(server.origin.length)).toBe(path);
  });

  test.each([
    ['approvals.decide maps rework and takes the note as reason', 'approvals.decide',
      ['a1', { decision: 'rework', note: 'fix it' }, 'k'], { decision: 'request_clarification', reason: 'fix it' }],
    ['approvals.decide prefers reason, drops empty fields', 'approvals.decide',
      ['a1', { decision: 'rejected', reason: 'no', note: 'n', attachmentArtifactId: '' }], { decision: 'reject', reason: 'no' }],
    ...['constructor', 'toString', 'hasOwnProperty', 'valueOf', '__proto__'].map(
      (decision): [string, string, unknown[], object] => [
        `approvals.decide passes ${decision} unaltered`, 'approvals.decide', ['a1', { decision }], { decision }]),
    ['approvals.decide passes unknown decisions', 'approvals.decide',
      ['a1', { decision: 'escalate', note: '', attachmentArtifactId: 'art' }], { decision: 'escalate', attachmentArtifactId: 'art' }],
    ['workspaces.update names the workspace', 'workspaces.update',
      [{ workspaceId: 'w9', active: true }], { workspaceId: 'w9', active: true, workspace_id: 'w9' }],
    ['workspaces.env.set repeats the name', 'workspaces.env.set', ['K', 'v'], { key_name: 'K', key: 'K', value: 'v' }],
    ['approvals.rewind names the entry twice', 'approvals.rewind', ['e1'],
      { action: 'rewind', ledgerEntryId: 'e1', receiptId: 'e1' }],
    ['missions.markReviewed', 'missions.markReviewed', ['m'], { action: 'mark_reviewed' }],
    ['notifications.markRead', 'notifications.markRead', ['n', 'r'], { action: 'read', id: 'n', recorded: 'r' }],
    ['files.mkdir takes the client workspace', 'files.mkdir', ['/d'], { path: '/d', workspace: 'ws 1' }],
    ['runs.startDetached fills its defaults and drops a caller team', 'runs.startDetached',
      [{ goal: 'g', teamId: 'mine' }], { goal: 'g', detached: true, standalone: true, workspace_id: 'ws 1' }],
    ['runs.startDetached keeps the caller standalone flag', 'runs.startDetached',
      [{ standalone: false, workspace_id: 'w2' }], { standalone: false, detached: true, workspace_id: 'w2' }],
  ])('%s', async (_label, name, args, body) => {
    const scoped = new OrvaneApiClient({ baseUrl: server.origin, platform: 'windows', auth: noAuth, initialWorkspaceId: 'ws 1' });
    server.requests.length = 0;
    await operation(scoped, name as string)(...(args as unknown[]));
    expect(JSON.parse(server.requests[0].body)).toEqual(body);
  });

  test('runs.startDetached asks for JSON and names the client team', async () => {
    const scoped = new OrvaneApiClient({ baseUrl: server.origin, platform: 'windows', auth: noAuth, initialTeamId: 't7' });
    server.requests.length = 0;
    await scoped.runs.startDetached({ goal: 'g' });
    expect(header(server.requests[0], 'accept')).toBe('application/json');
    expect(JSON.parse(server.requests[0].body)).toEqual({ goal: 'g', detached: true, standalone: true, teamId: 't7' });
  });

  test('approvals.decide, mobileDecide and a keyed steer send the given key', async () => {
    server.requests.length = 0;
    await client.approvals.decide('a', { decision: 'approved' }, 'key-A');
    await client.approvals.mobileDecide({ id: 'a' }, 'key-B');
    await client.runs.steer({ run: 'r' }, 'key-C');
    await client.runs.steer({ run: 'r' });
    const keys = server.requests.map((r) => header(r, 'idempotency-key'));
    expect(keys.slice(0, 3)).toEqual(['key-A', 'key-B', 'key-C']);
    expect(keys[3]).toMatch(/^[0-9a-f-]{36}$/);
  });

  test('files.uploadMultipart sends the form without a JSON content type', async () => {
    const form = new FormData();
    form.append('file', new Blob(['hello']), 'a.txt');
    server.requests.length = 0;
    await client.files.uploadMultipart(form);
    expect(header(server.requests[0], 'content-type')).toMatch(/^multipart\/form-data; boundary=/);
    expect(server.requests[0].body).toContain('hello');
  });
});

describe('approvals.ledger', () => {
  test.each([
    ['data wins', { data: [1], receipts: [2], nextCursor: 'c', hasMore: true }, { receipts: [1], nextCursor: 'c', hasMore: true }],
    ['receipts next', { receipts: [2] }, { receipts: [2], nextCursor: null, hasMore: false }],
    ['nothing', {}, { receipts: [], nextCursor: null, hasMore: false }],
    ['not a record', [1, 2], { receipts: [], nextCursor: null, hasMore: false }],
  ])('%s', async (_label, answer, shaped) => {
    const server = await startServer(() => json(200, answer));
    try {
      const client = new OrvaneApiClient({ baseUrl: server.origin, platform: 'windows', auth: noAuth });
      expect(await client.approvals.ledger()).toEqual(shaped);
    } finally {
      await server.close();
    }
  });
});
