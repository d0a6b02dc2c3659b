import { describe, expect, it } from 'vitest';
import { decideRefresh, decideRelease, isNewerVersion, REFRESH_FALLBACKS, type RefreshAnswers } from './refresh';

const none = { activeWorkspaceId: null, activeSandboxId: null };

function answers(patch: Partial<RefreshAnswers>): RefreshAnswers {
  return { ...REFRESH_FALLBACKS, ...patch };
}

describe('refresh decisions', () => {
  it('turns every failed request into its fallback', () => {
    const outcome = decideRefresh(REFRESH_FALLBACKS, none);
    expect(outcome).toEqual({
      needsOnboarding: false,
      contextData: undefined,
      teams: [],
      activeTeamId: undefined,
      workspaces: [],
      workspaceMeta: { limit: null, owned: 0, canCreate: true, tier: 'Free' },
      activeWorkspaceId: undefined,
      liveRunCount: 0,
      unreadCount: 0,
      activeSandboxId: undefined,
    });
  });

  it('takes teams from the teams answer when the context lists none', () => {
    const outcome = decideRefresh(
      answers({ context: { teams: [] }, teams: { teams: [{ id: 't1' }, { id: 't2' }], activeTeamId: 't2' } }),
      none,
    );
    expect(outcome.teams.map((t) => t.id)).toEqual(['t1', 't2']);
    expect(outcome.activeTeamId).toBe('t2');
    expect(decideRefresh(answers({ context: { teams: [{ id: 'c' }] } }), none).activeTeamId).toBe('c');
    expect(decideRefresh(answers({ context: { teamId: 'x', teams: [{ id: 'c' }] } }), none).activeTeamId).toBe('x');
  });

  it('keeps a null limit and distinguishes it from a missing one only by source', () => {
    const ws = [{ id: 'w1' }, { id: 'w2', isActive: true }];
    const withNull = decideRefresh(answers({ workspaces: { workspaces: ws, limit: null, tier: 'Pro' } }), none);
    expect(withNull.workspaceMeta).toEqual({ limit: null, owned: 2, canCreate: true, tier: 'Pro' });
    const withLimit = decideRefresh(answers({ workspaces: { workspaces: ws, limit: 3, owned: 1, canCreate: false } }), none);
    expect(withLimit.workspaceMeta).toEqual({ limit: 3, owned: 1, canCreate: false, tier: 'Free' });
    const tierFromContext = decideRefresh(answers({ context: { tier: 'Team' } }), none);
    expect(tierFromContext.workspaceMeta.tier).toBe('Team');
  });

  it('chooses the active workspace only when none is chosen or the chosen one is gone', () => {
    const ws = { workspaces: [{ id: 'w1' }, { id: 'w2', isActive: true }] };
    expect(decideRefresh(answers({ workspaces: ws }), none).activeWorkspaceId).toBe('w2');
    expect(decideRefresh(answers({ workspaces: ws, context: { activeWorkspace: { id: 'w1' } } }), none).activeWorkspaceId).toBe('w1');
    expect(decideRefresh(answers({ workspaces: ws }), { ...none, activeWorkspaceId: 'w1' }).activeWorkspaceId).toBeUndefined();
    expect(decideRefresh(answers({ workspaces: ws }), { ...none, activeWorkspaceId: 'gone' }).activeWorkspaceId).toBe('w2');
    expect(decideRefresh(answers({ workspaces: { workspaces: [{ id: 'a' }] } }), none).activeWorkspaceId).toBe('a');
    expect(decideRefresh(answers({}), { ...none, activeWorkspaceId: 'kept' }).activeWorkspaceId).toBeUndefined();
  });

  it('reads counters, onboarding and the runtime instance', () => {
    const outcome = decideRefresh(
      answers({
        live: { runs: [1, 2, 3] },
        notifications: { unread: 4 },
        onboarding: { onboarded: false },
        runtime: { runtime_instances: [{ id: 'r0', state: 'stopped' }, { id: 'r1', state: 'ready' }] },
      }),
      none,
    );
    expect(outcome).toMatchObject({ liveRunCount: 3, unreadCount: 4, needsOnboarding: true, activeSandboxId: 'r1' });
    expect(decideRefresh(answers({ live: { live: 7, runs: [] } }), none).liveRunCount).toBe(7);
    expect(decideRefresh(answers({ onboarding: { onboarded: 'maybe' } }), none).needsOnboarding).toBeUndefined();
    const chosen = decideRefresh(answers({ runtime: { runtime_instances: [{ id: 'r1', state: 'running' }] } }), {
      ...none,
      activeSandboxId: 'mine',
    });
    expect(chosen.activeSandboxId).toBeUndefined();
  });

  it.each([
    ['1.11.1', '1.11.0', true],
    ['1.11', '1.11.0', false],
    ['1.10.9', '1.11.0', false],
    ['2.0.0', '1.99.99', true],
    ['1.12.x', '1.11.5', true],
    ['1.11.0-beta', '1.11.0', false],
  ])('release %s against %s is newer: %s', (release, current, expected) => {
    expect(isNewerVersion(release, current)).toBe(expected);
  });

  it('reports a newer release with its Windows installer, clears for an older one, ignores a versionless answer', () => {
    expect(decideRelease({ version: '1.11.1', windows: { installerUrl: 'https://x/i.exe' } }, '1.11.0')).toEqual({
      version: '1.11.1',
      installerUrl: 'https://x/i.exe',
    });
    expect(decideRelease({ version: '1.11.1' }, '1.11.0')).toEqual({ version: '1.11.1', installerUrl: null });
    expect(decideRelease({ version: '1.10.0' }, '1.11.0')).toBeNull();
    expect(decideRelease({}, '1.11.0')).toBeUndefined();
    expect(decideRelease(null, '1.11.0')).toBeUndefined();
  });
});
