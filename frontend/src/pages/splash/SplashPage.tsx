import { useEffect, useRef, useState } from 'preact/hooks';
import { CONSOLE_START_URL } from '../../config';
import { invoke, isNative, listen } from '../../native/runtime';
import { checkForUpdate, type UpdateHandle } from '../../native/wrappers';
import { SPLASH_CSS, SPLASH_OFFLINE_CSS } from './splashStyles';
import { progressPercent, type UpdateEvent } from './updateProgress';

export type SplashPhase = 'reveal' | 'ready' | 'exit' | 'offline';

export const READY_AFTER_MS = 520;
export const MINIMUM_SHOWN_MS = 980;
export const DEADLINE_MS = 7_000;
export const EXIT_FADE_MS = 360;
export const BROWSER_MAIN_READY_MS = 650;

const LOGO_SRC = '/orvane-logo.png';
const INSTALL_FAILED_TEXT = 'Update installation failed.';

function consoleHost(): string {
  try {
    return new URL(CONSOLE_START_URL).host;
  } catch {
    return CONSOLE_START_URL;
  }
}

function ignore(): void {}

/** What the banner says when an install fails: the updater's own reason where there is one. */
export function installFailureText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  if (typeof failure === 'string' && failure.trim() !== '') return failure;
  return INSTALL_FAILED_TEXT;
}

export function SplashPage() {
  const [phase, setPhase] = useState<SplashPhase>('reveal');
  const [appVersion, setAppVersion] = useState<string | null>(null);
  const [update, setUpdate] = useState<UpdateHandle | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [updateError, setUpdateError] = useState<string | null>(null);
  const [installingView, setInstallingView] = useState(false);

  // Timers and listeners set up once at start read these, so they must be refs, not captured state.
  const mainReady = useRef(false);
  const minimumShown = useRef(false);
  const exiting = useRef(false);
  const installing = useRef(false);
  const alive = useRef(true);
  const exitTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const beginExitRef = useRef<() => void>(ignore);
  const installRef = useRef<(handle: UpdateHandle) => Promise<void>>(async () => {});

  beginExitRef.current = () => {
    if (exiting.current || installing.current) return;
    exiting.current = true;
    setPhase('exit');
    exitTimer.current = setTimeout(() => {
      exitTimer.current = null;
      if (!alive.current) return;
      if (installing.current) {
        exiting.current = false;
        setPhase('ready');
        return;
      }
      if (isNative()) {
        invoke('reveal_main_window').catch(ignore);
      } else {
        window.location.replace(CONSOLE_START_URL);
      }
    }, EXIT_FADE_MS);
  };

  useEffect(() => {
    alive.current = true;
    const beginExit = () => beginExitRef.current();
    const markMainReady = () => {
      mainReady.current = true;
      if (minimumShown.current && !installing.current) beginExit();
    };
    const timers: ReturnType<typeof setTimeout>[] = [];
    let unlisten: (() => void) | null = null;

    if (isNative()) {
      invoke('plugin:app|version')
        .then((version) => {
          if (alive.current && typeof version === 'string' && version !== '') setAppVersion(version);
        })
        .catch(ignore);
      // "main" may have finished loading before this listener existed; the event is not sent again, so ask once
      // the listener is in place (asking first would leave a gap between the answer and the listener).
      listen('orvane://main-ready', markMainReady)
        .then((remove) => {
          if (!alive.current) {
            remove();
            return;
          }
          unlisten = remove;
          return invoke('main_window_ready').then((ready) => {
            if (alive.current && ready === true) markMainReady();
          });
        })
        .catch(ignore);
    } else {
      timers.push(setTimeout(markMainReady, BROWSER_MAIN_READY_MS));
    }

    checkForUpdate()
      .then((handle) => {
        if (!alive.current || !handle) return;
        setUpdate(handle);
        // An install this page did not start (its earlier document did, before its renderer ended) goes on in the
        // program: wait for it as for an own one, so the relaunch still follows.
        if (handle.installState !== null) void installRef.current(handle);
      })
      .catch(ignore);

    timers.push(setTimeout(() => setPhase((p) => (p === 'reveal' ? 'ready' : p)), READY_AFTER_MS));
    timers.push(
      setTimeout(() => {
        minimumShown.current = true;
        if (mainReady.current && !installing.current) beginExit();
      }, MINIMUM_SHOWN_MS),
    );
    timers.push(
      setTimeout(() => {
        minimumShown.current = true;
        if (installing.current) return;
        if (mainReady.current || navigator.onLine !== false) beginExit();
        else setPhase('offline');
      }, DEADLINE_MS),
    );

    return () => {
      alive.current = false;
      timers.forEach(clearTimeout);
      if (exitTimer.current !== null) clearTimeout(exitTimer.current);
      if (unlisten) unlisten();
    };
  }, []);

  const install = async (handle: UpdateHandle | null = update) => {
    if (!handle || installing.current) return;
    installing.current = true;
    setInstallingView(true);
    setUpdateError(null);
    setProgress(0);
    let downloaded = 0;
    let total = 0;
    try {
      await handle.downloadAndInstall((event: UpdateEvent) => {
        const next = progressPercent(event, { downloaded, total });
        downloaded = next.downloaded;
        total = next.total;
        if (next.percent !== null && alive.current) setProgress(next.percent);
      });
      // Joining an install that had already ended brings no end report of its own.
      if (alive.current) setProgress(100);
      if (isNative()) invoke('relaunch_app').catch(ignore);
    } catch (err) {
      installing.current = false;
      if (!alive.current) return;
      setInstallingView(false);
      setProgress(null);
      setUpdateError(installFailureText(err));
    }
  };
  installRef.current = install;

  if (phase === 'offline') {
    return (
      <div class="ov-splash-root is-offline">
        <style>{SPLASH_OFFLINE_CSS}</style>
        <div class="ov-splash-offline">
          <img class="ov-splash-offline-logo" src={LOGO_SRC} alt="Orvane" draggable={false} />
          <h1>Waiting for Workspace Console</h1>
          <p>
            Unable to reach <code>{consoleHost()}</code>. Check your internet connection or open Local
            Bridge while offline.
          </p>
          <div class="ov-splash-actions">
            <button
              type="button"
              class="ov-btn ov-btn-primary"
              onClick={() => {
                setPhase('ready');
                if (isNative()) invoke('retry_main_window').catch(ignore);
              }}
            >
              Retry Connection
            </button>
            <button
              type="button"
              class="ov-btn"
              onClick={() => {
                if (isNative()) invoke('reveal_main_window').catch(ignore);
              }}
            >
              Open Console Window
            </button>
            <button
              type="button"
              class="ov-btn"
              onClick={() => {
                window.location.hash = '#/bridge';
              }}
            >
              Local Bridge
            </button>
          </div>
        </div>
      </div>
    );
  }

  const percent = progress ?? 0;
  const caption = installingView
    ? `Installing update (${percent}%)`
    : appVersion
     ? `Preparing workspace \u00b7 v${appVersion}`
     : 'Preparing workspace';

  let bannerText = '';
  if (update) {
    if (updateError) bannerText = updateError;
    else if (installingView) bannerText = `Installing v${update.version} (${percent}%)`;
    else bannerText = `Update v${update.version} ready`;
  }

  return (
    <div class={`ov-splash-root is-${phase}`}>
      <style>{SPLASH_CSS}</style>
      <div class="ov-splash-stage">
        <div class="ov-splash-logo-wrap">
          <img class="ov-splash-wordmark" src={LOGO_SRC} alt="Orvane" draggable={false} />
          <span class="ov-splash-sheen" aria-hidden="true" />
        </div>
        <div class="ov-splash-readiness">
          <div class="ov-splash-hairline" aria-hidden="true">
            <div class="ov-splash-hairline-fill" />
          </div>
          <div class="ov-splash-caption">{caption}</div>
        </div>
      </div>
      {update && (
        <div class="ov-splash-update">
          <span>{bannerText}</span>
          {!installingView && (
            <button type="button" class="ov-btn ov-btn-primary" onClick={() => void install()}>
              {updateError ? 'Retry Update' : 'Install & Restart'}
            </button>
          )}
          {updateError && (
            <button type="button" class="ov-btn" onClick={() => beginExitRef.current()}>
              Continue
            </button>
          )}
        </div>
      )}
    </div>
  );
}
