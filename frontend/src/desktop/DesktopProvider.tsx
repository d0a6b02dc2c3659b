import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { invoke, isNative } from '../native/runtime';
import {
  getBridgeStatus,
  onBridgeStatus,
  onCommandPalette,
  onDeepLinks,
  stoppedBridgeStatus,
} from '../native/wrappers';
import { OrvaneApiClient } from '../services/api/client';
import { OrvaneAuthClient } from '../services/auth/client';
import { type AuthSession, AuthSessionStorage } from '../services/auth/session-storage';
import { LocalOutboxStorage, OfflineOutbox, type OutboxEntry } from '../services/outbox';
import { applyPalette, buildPalette, STYLE_TOKENS } from '../services/palette';
import { sessionStore, trimWhiteSpace } from '../services/text';
import { PKCE_VERIFIER_KEY, readDeepLink } from './deepLinks';
import { useNotificationStream } from './notificationStream';
import {
  configuredBaseUrl,
  initialPrefs,
  readPrefs,
  resolveTheme,
  savePrefs,
  type UiMode,
} from './prefs';
import {
  type AvailableUpdate,
  decideRefresh,
  decideRelease,
  type Json,
  REFRESH_FALLBACKS,
  type RefreshAnswers,
  type WorkspaceMeta,
} from './refresh';
import { matchShortcut } from './shortcuts';
import {
  type ConfirmOptions,
  type ConfirmRequest,
  type DesktopContextValue,
  type ServerConfig,
  type Update,
} from './types';

export type { DesktopPrefs } from './prefs';
export type { ConfirmOptions, ConfirmRequest, DesktopContextValue } from './types';

export const DesktopContext = createContext<DesktopContextValue | null>(null);

export function useDesktop(): DesktopContextValue {
  const value = useContext(DesktopContext);
  if (value === null) throw new Error('useDesktop must be used inside DesktopProvider');
  return value;
}

const PLATFORM = 'windows';
const DEFAULT_APP_VERSION = '1.7.0';
const NARROW_WIDTH = 1200;
const DARK_QUERY = '(prefers-color-scheme: dark)';

function darkQuery(): MediaQueryList | null {
  try {
    if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
    return window.matchMedia(DARK_QUERY);
  } catch {
    return null;
  }
}

function browserOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

function settle<T>(call: () => Promise<T>, fallback: unknown): Promise<unknown> {
  return Promise.resolve()
    .then(call)
    .catch(() => fallback);
}

function sameWorkspace(workspace: Json, id: string | null): boolean {
  return id !== null && workspace.id === id;
}

function pickActiveWorkspace(workspaces: Json[], id: string | null, context: Json | null): Json | null {
  const ctxActive =
    context && typeof context.activeWorkspace === 'object' ? (context.activeWorkspace as Json | null) : null;
  return (
    workspaces.find((w) => sameWorkspace(w, id)) ??
    workspaces.find((w) => w.isActive === true) ??
    ctxActive ??
    workspaces[0] ??
    null
  );
}

function sendOutboxEntry(client: OrvaneApiClient, entry: OutboxEntry): Promise<unknown> {
  const payload = entry.payload as Json;
  switch (entry.kind) {
    case 'approval':
      return client.approvals.decide(
        String(payload.id ?? ''),
        { decision: payload.decision, note: payload.note },
        entry.idempotencyKey,
      );
    case 'mobile_approval':
      return client.approvals.mobileDecide(payload, entry.idempotencyKey);
    case 'steer':
      return client.runs.steer(payload);
    default:
      return Promise.resolve(null);
  }
}

export function DesktopProvider(props: { children?: ComponentChildren }) {
  const [start] = useState(() => initialPrefs(readPrefs()));

  const [baseUrl, setBaseUrl] = useState(start.baseUrl);
  const [supabaseAnonKey, setSupabaseAnonKey] = useState(start.supabaseAnonKey);
  const [appVersion, setAppVersion] = useState(DEFAULT_APP_VERSION);
  const [ready, setReady] = useState(false);
  const [session, setSession] = useState<AuthSession | null>(null);
  const [isOnline, setIsOnline] = useState(browserOnline);
  const [pendingOutboxCount, setPendingOutboxCount] = useState(0);
  const [unreadCount, setUnreadCount] = useState(0);
  const [liveRunCount, setLiveRunCount] = useState(0);
  const [contextData, setContextData] = useState<Json | null>(null);
  const [teams, setTeams] = useState<Json[]>([]);
  const [activeTeamId, setActiveTeamIdState] = useState<string | null>(start.activeTeamId);
  const [workspaces, setWorkspaces] = useState<Json[]>([]);
  const [workspaceMeta, setWorkspaceMeta] = useState<WorkspaceMeta | null>(null);
  const [activeWorkspaceId, setActiveWorkspaceIdState] = useState<string | null>(start.activeWorkspaceId);
  const [availableUpdate, setAvailableUpdate] = useState<AvailableUpdate | null>(null);
  const [themePreference, setThemePreferenceState] = useState(start.themePreference);
  const [systemDark, setSystemDark] = useState(() => darkQuery()?.matches ?? true);
  const [uiMode, setUiModeState] = useState<UiMode>(start.uiMode);
  const [accentId, setAccentIdState] = useState(start.accentId);
  const [welcomeVisible, setWelcomeVisible] = useState(true);
  const [needsOnboarding, setNeedsOnboarding] = useState(false);
  const [onboardingPreview, setOnboardingPreview] = useState(false);
  const [nav, setNav] = useState('home');
  const [selectedThreadId, setSelectedThreadId] = useState<string | null>(null);
  const [rightOpen, setRightOpenState] = useState(start.rightOpen);
  const [rightTab, setRightTab] = useState('agents');
  const [leftWidth, setLeftWidthState] = useState(start.leftWidth);
  const [rightWidth, setRightWidthState] = useState(start.rightWidth);
  const [, setThreadDrafts] = useState<Record<string, string>>(start.threadDrafts);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [pendingConfirm, setPendingConfirm] = useState<ConfirmRequest | null>(null);
  const [activeSandboxId, setActiveSandboxIdState] = useState<string | null>(null);
  const [commandPaletteOpen, setCommandPaletteOpen] = useState(false);
  const [bridgeSnapshot, setBridgeSnapshot] = useState(stoppedBridgeStatus);

  const [authStorage] = useState(() => new AuthSessionStorage());
  const [outbox] = useState(() => new OfflineOutbox(new LocalOutboxStorage()));

  // Async steps read the values of the moment they continue, not those of the render that started them.
  const alive = useRef(true);
  const workspaceIdRef = useRef(activeWorkspaceId);
  const teamIdRef = useRef(activeTeamId);
  const sandboxIdRef = useRef(activeSandboxId);
  const appVersionRef = useRef(appVersion);
  const rightOpenRef = useRef(rightOpen);
  const draftsRef = useRef(start.threadDrafts);
  const sessionRef = useRef(session);
  const pendingRef = useRef<ConfirmRequest | null>(null);
  const statusEvents = useRef(0);
  appVersionRef.current = appVersion;
  sessionRef.current = session;

  const auth = useMemo(
    () => new OrvaneAuthClient({ baseUrl, supabaseAnonKey, platform: PLATFORM, appVersion, storage: authStorage }),
    [baseUrl, supabaseAnonKey, appVersion, authStorage],
  );
  const client = useMemo(
    () =>
      new OrvaneApiClient({
        baseUrl,
        platform: PLATFORM,
        appVersion,
        auth,
        initialWorkspaceId: workspaceIdRef.current,
        initialTeamId: teamIdRef.current,
      }),
    [baseUrl, appVersion, auth],
  );
  const authRef = useRef(auth);
  const clientRef = useRef(client);
  authRef.current = auth;
  clientRef.current = client;

  const setActiveTeamId = useCallback((id: string | null) => {
    teamIdRef.current = id;
    clientRef.current.setTeamId(id);
    setActiveTeamIdState(id);
  }, []);
  const setActiveWorkspaceId = useCallback((id: string | null) => {
    workspaceIdRef.current = id;
    clientRef.current.setWorkspaceId(id);
    setActiveWorkspaceIdState(id);
  }, []);
  const setActiveSandboxId = useCallback((next: Update<string | null>) => {
    const value = typeof next === 'function' ? next(sandboxIdRef.current) : next;
    sandboxIdRef.current = value;
    setActiveSandboxIdState(value);
  }, []);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      pendingRef.current?.resolve(false);
      pendingRef.current = null;
    };
  }, []);

  // Start-up step 3: the program's own version replaces the default inside the desktop application.
  useEffect(() => {
    if (!isNative()) return;
    invoke('plugin:app|version')
      .then((version) => {
        if (alive.current && typeof version === 'string' && version !== '') setAppVersion(version);
      })
      .catch(() => undefined);
  }, []);

  // Session restore, again for every new sign-in client.
  useEffect(() => {
    let current = true;
    const restore = async () => {
      const asked = statusEvents.current;
      const [restored, status] = await Promise.all([
        auth.getSession().catch(() => null),
        getBridgeStatus().catch(() => null),
      ]);
      if (!current) return;
      setSession(restored);
      // A "bridge://status" event that arrived while the answer was on its way is newer than the answer.
      if (status && statusEvents.current === asked) setBridgeSnapshot(status);
      setReady(true);
    };
    void restore();
    return () => {
      current = false;
    };
  }, [auth]);

  const refreshAll = useCallback(async () => {
    const signIn = authRef.current;
    const api = clientRef.current;
    let found: AuthSession | null;
    try {
      found = await signIn.getSession();
    } catch {
      return;
    }
    if (!alive.current) return;
    setSession(found);
    setPendingOutboxCount(outbox.list().length);
    if (!found) {
      setContextData(null);
      return;
    }
    const f = REFRESH_FALLBACKS;
    const [context, teamsAnswer, workspacesAnswer, live, notifications, runtime, onboarding] = await Promise.all([
      settle(() => api.context.get(), f.context),
      settle(() => api.account.teams(), f.teams),
      settle(() => api.workspaces.list(), f.workspaces),
      settle(() => api.runs.live(), f.live),
      settle(() => api.notifications.list(), f.notifications),
      settle(() => api.runtime.list(), f.runtime),
      settle(() => api.account.onboarding(), f.onboarding),
    ]);
    if (!alive.current) return;
    const answers: RefreshAnswers = {
      context,
      teams: teamsAnswer,
      workspaces: workspacesAnswer,
      live,
      notifications,
      runtime,
      onboarding,
    };
    const outcome = decideRefresh(answers, {
      activeWorkspaceId: workspaceIdRef.current,
      activeSandboxId: sandboxIdRef.current,
    });
    if (outcome.needsOnboarding !== undefined) setNeedsOnboarding(outcome.needsOnboarding);
    if (outcome.contextData !== undefined) setContextData(outcome.contextData);
    setTeams(outcome.teams);
    if (outcome.activeTeamId !== undefined) setActiveTeamId(outcome.activeTeamId);
    setWorkspaces(outcome.workspaces);
    setWorkspaceMeta(outcome.workspaceMeta);

    Promise.resolve()
      .then(() => api.releases.latest())
      .then((answer) => {
        const update = decideRelease(answer, appVersionRef.current);
        if (alive.current && update !== undefined) setAvailableUpdate(update);
      })
      .catch(() => undefined);

    if (outcome.activeWorkspaceId !== undefined) setActiveWorkspaceId(outcome.activeWorkspaceId);
    setLiveRunCount(outcome.liveRunCount);
    setUnreadCount(outcome.unreadCount);
    if (outcome.activeSandboxId !== undefined) setActiveSandboxId(outcome.activeSandboxId);
  }, [outbox, setActiveTeamId, setActiveWorkspaceId, setActiveSandboxId]);

  const accessToken = session?.accessToken ?? null;
  useEffect(() => {
    if (ready && accessToken !== null) void refreshAll();
  }, [ready, accessToken, refreshAll]);

  const flushOutbox = useCallback(async () => {
    const api = clientRef.current;
    try {
      await outbox.flush((entry) => sendOutboxEntry(api, entry));
    } catch {
      // A flush that breaks off leaves its entries for the next time the page comes online.
    }
    if (alive.current) setPendingOutboxCount(outbox.list().length);
  }, [outbox]);

  const setRightOpen = useCallback((open: boolean) => {
    rightOpenRef.current = open;
    setRightOpenState(open);
    savePrefs({ rightOpen: open });
  }, []);

  const refreshRef = useRef(refreshAll);
  refreshRef.current = refreshAll;

  // Window listeners: network, keys and width.
  useEffect(() => {
    const onOffline = () => setIsOnline(false);
    const onOnline = () => {
      setIsOnline(true);
      if (!sessionRef.current) return;
      void flushOutbox().then(() => refreshRef.current());
    };
    const onResize = () => {
      if (window.innerWidth < NARROW_WIDTH) setRightOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const action = matchShortcut(event);
      if (!action) return;
      if (action.kind !== 'escape') event.preventDefault();
      switch (action.kind) {
        case 'togglePalette':
          setShortcutsOpen(false);
          setCommandPaletteOpen((open) => !open);
          break;
        case 'newThread':
          setSelectedThreadId(null);
          setNav('threads');
          break;
        case 'nav':
          setNav(action.nav);
          break;
        case 'refresh':
          void refreshRef.current();
          break;
        case 'escape':
          setCommandPaletteOpen(false);
          setShortcutsOpen(false);
          break;
        case 'toggleShortcuts':
          setShortcutsOpen((open) => !open);
          break;
        case 'toggleRight':
          setRightOpen(!rightOpenRef.current);
          break;
      }
    };
    window.addEventListener('offline', onOffline);
    window.addEventListener('online', onOnline);
    window.addEventListener('resize', onResize);
    window.addEventListener('keydown', onKeyDown);
    onResize();
    return () => {
      window.removeEventListener('offline', onOffline);
      window.removeEventListener('online', onOnline);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, [flushOutbox, setRightOpen]);

  const handleDeepLinks = useCallback(async (urls: unknown) => {
    if (!Array.isArray(urls)) return;
    for (const text of urls) {
      const action = readDeepLink(text);
      if (!action) continue;
      if (action.kind === 'thread') {
        setSelectedThreadId(action.threadId);
        setNav('threads');
        continue;
      }
      const store = sessionStore();
      const verifier = store?.getItem(PKCE_VERIFIER_KEY) ?? null;
      if (action.code === null || verifier === null || verifier === '') continue;
      try {
        const signedIn = await authRef.current.exchangePkceCode({ code: action.code, codeVerifier: verifier });
        if (!alive.current) return;
        setSession(signedIn);
        store?.removeItem(PKCE_VERIFIER_KEY);
      } catch {
        // The verifier stays, so a repeated callback can still complete the sign-in.
      }
    }
  }, []);

  // Native events, registered anew for every sign-in client; a registration that lands late is removed at once.
  useEffect(() => {
    let current = true;
    const removers: (() => void)[] = [];
    const keep = (registration: Promise<() => void>) => {
      registration
        .then((remove) => {
          if (current) removers.push(remove);
          else remove();
        })
        .catch(() => undefined);
    };
    keep(
      onBridgeStatus((status) => {
        statusEvents.current += 1;
        setBridgeSnapshot(status);
      }),
    );
    keep(onCommandPalette(() => setCommandPaletteOpen(true)));
    keep(onDeepLinks((urls) => void handleDeepLinks(urls)));
    return () => {
      current = false;
      removers.splice(0).forEach((remove) => remove());
    };
  }, [auth, handleDeepLinks]);

  useNotificationStream({
    enabled: ready && accessToken !== null && isOnline,
    accessToken,
    client,
    setUnreadCount,
  });

  // The operating system's colour scheme, followed at once for the "system" preference.
  useEffect(() => {
    const query = darkQuery();
    if (!query) return;
    const follow = () => setSystemDark(query.matches);
    follow();
    query.addEventListener?.('change', follow);
    return () => query.removeEventListener?.('change', follow);
  }, []);

  const theme = resolveTheme(themePreference, systemDark);
  const palette = useMemo(() => buildPalette(theme, accentId), [theme, accentId]);
  useEffect(() => applyPalette(palette), [palette]);
  // The tokens belong to this route; other screens of the same window see the stylesheet's own values again.
  useEffect(
    () => () => {
      if (typeof document === 'undefined') return;
      for (const [name] of STYLE_TOKENS) document.documentElement.style.removeProperty(name);
    },
    [],
  );

  useEffect(() => {
    client.setWorkspaceId(activeWorkspaceId);
    client.setTeamId(activeTeamId);
  }, [client, activeWorkspaceId, activeTeamId]);

  const confirmDialog = useCallback(
    (options: ConfirmOptions) =>
      new Promise<boolean>((resolve) => {
        pendingRef.current?.resolve(false);
        const request: ConfirmRequest = { ...options, resolve };
        pendingRef.current = request;
        setPendingConfirm(request);
      }),
    [],
  );
  const resolvePendingConfirm = useCallback((answer: boolean) => {
    const waiting = pendingRef.current;
    pendingRef.current = null;
    setPendingConfirm(null);
    waiting?.resolve(answer);
  }, []);

  const switchTeam = useCallback(
    async (teamId: string) => {
      setActiveTeamId(teamId);
      setActiveWorkspaceId(null);
      setWorkspaces([]);
      setSelectedThreadId(null);
      setLiveRunCount(0);
      savePrefs({ activeTeamId: teamId, activeWorkspaceId: null });
      await settle(() => clientRef.current.account.switchTeam(teamId), null);
      await refreshRef.current();
    },
    [setActiveTeamId, setActiveWorkspaceId],
  );

  const switchWorkspace = useCallback(
    async (workspaceId: string) => {
      setActiveWorkspaceId(workspaceId);
      setSelectedThreadId(null);
      setLiveRunCount(0);
      savePrefs({ activeWorkspaceId: workspaceId });
      await settle(() => clientRef.current.workspaces.update({ workspace_id: workspaceId, active: true }), null);
      await refreshRef.current();
    },
    [setActiveWorkspaceId],
  );

  const signOut = useCallback(async () => {
    await authRef.current.signOut();
    if (!alive.current) return;
    setSession(null);
    setContextData(null);
    setActiveTeamId(null);
    setActiveWorkspaceId(null);
    setWorkspaceMeta(null);
    setTeams([]);
    setWorkspaces([]);
  }, [setActiveTeamId, setActiveWorkspaceId]);

  const setUiMode = useCallback((mode: UiMode) => {
    setUiModeState(mode);
    savePrefs({ uiMode: mode });
  }, []);
  const setLeftWidth = useCallback((width: number, persist = false) => {
    setLeftWidthState(width);
    if (persist) savePrefs({ leftWidth: width });
  }, []);
  const setRightWidth = useCallback((width: number, persist = false) => {
    setRightWidthState(width);
    if (persist) savePrefs({ rightWidth: width });
  }, []);
  const getThreadDraft = useCallback((threadId: string) => draftsRef.current[threadId] ?? '', []);
  const setThreadDraft = useCallback((threadId: string, text: string) => {
    const next = { ...draftsRef.current };
    if (text === '') delete next[threadId];
    else next[threadId] = text;
    draftsRef.current = next;
    setThreadDrafts(next);
    savePrefs({ threadDrafts: next });
  }, []);
  const setThemePreference = useCallback((preference: string) => {
    setThemePreferenceState(preference);
    const resolved = preference === 'system' ? resolveTheme('system', darkQuery()?.matches ?? true) : preference;
    savePrefs({ themePreference: preference, theme: resolved });
  }, []);
  const setTheme = useCallback((value: string) => {
    setThemePreferenceState(value);
    savePrefs({ themePreference: value, theme: value });
  }, []);
  const setAccentId = useCallback((id: string) => {
    setAccentIdState(id);
    savePrefs({ accentId: id });
  }, []);
  const setServerConfig = useCallback((config: ServerConfig) => {
    const base = configuredBaseUrl(String(config.baseUrl ?? ''));
    const key = trimWhiteSpace(String(config.supabaseAnonKey ?? ''));
    setBaseUrl(base);
    setSupabaseAnonKey(key);
    savePrefs({ baseUrl: base, supabaseAnonKey: key });
  }, []);

  const value: DesktopContextValue = {
    ready,
    appVersion,
    session,
    auth,
    client,
    outbox,
    baseUrl,
    supabaseAnonKey,
    isOnline,
    pendingOutboxCount,
    unreadCount,
    liveRunCount,
    contextData,
    teams,
    activeTeamId,
    workspaces,
    workspaceMeta,
    activeWorkspace: pickActiveWorkspace(workspaces, activeWorkspaceId, contextData),
    availableUpdate,
    themePreference,
    theme,
    uiMode,
    accentId,
    palette,
    welcomeVisible,
    needsOnboarding,
    onboardingPreview,
    nav,
    selectedThreadId,
    rightOpen,
    rightTab,
    leftWidth,
    rightWidth,
    shortcutsOpen,
    pendingConfirm,
    activeSandboxId,
    commandPaletteOpen,
    bridgeSnapshot,
    setUiMode,
    setNav,
    setSelectedThreadId,
    setRightOpen,
    setRightTab,
    setLeftWidth,
    setRightWidth,
    setShortcutsOpen,
    confirmDialog,
    resolvePendingConfirm,
    getThreadDraft,
    setThreadDraft,
    setActiveSandboxId,
    setCommandPaletteOpen,
    setThemePreference,
    setTheme,
    setAccentId,
    dismissWelcome: () => setWelcomeVisible(false),
    openOnboardingPreview: () => {
      setWelcomeVisible(true);
      setOnboardingPreview(true);
    },
    completeOnboardingLocal: () => {
      setNeedsOnboarding(false);
      setOnboardingPreview(false);
    },
    setNeedsOnboarding,
    setServerConfig,
    switchTeam,
    switchWorkspace,
    refreshAll,
    signOut,
    setSessionDirect: setSession,
  };

  return <DesktopContext.Provider value={value}>{props.children}</DesktopContext.Provider>;
}

