import { useEffect, useRef, useState } from 'preact/hooks';
import { invoke } from '../../native/runtime';
import { applyChip, PERSONA_CHIPS } from './chips';
import { QUICK_ASK_CSS } from './quickAskStyles';

const LAUNCH_FAILED_TEXT = 'Could not launch Orvane';
const HINT_TEXT = 'Enter to run \u00b7 Esc to dismiss';
const PLACEHOLDER = 'Ask Orvane or @mention a specialist\u2026';

function hideWindow(): Promise<void> {
  return invoke('hide_spotlight_window').then(
    () => undefined,
    () => undefined,
  );
}

export function QuickAskPage() {
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const busyRef = useRef(false);

  useEffect(() => {
    const focusInput = () => inputRef.current?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      void hideWindow();
    };
    focusInput();
    window.addEventListener('focus', focusInput);
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('focus', focusInput);
      window.removeEventListener('keydown', onKeyDown);
    };
  }, []);

  const submit = async (event: Event) => {
    event.preventDefault();
    const goal = text.trim();
    if (goal === '' || busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    try {
      await invoke('dispatch_spotlight_goal', { goal });
      setText('');
      await hideWindow();
    } catch (err) {
      setError(err instanceof Error ? err.message : LAUNCH_FAILED_TEXT);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const chip = (handle: string) => {
    setText((current) => applyChip(current, handle));
    inputRef.current?.focus();
  };

  const canSend = text.trim() !== '' && !busy;

  return (
    <div class="ov-quick-ask">
      <style>{QUICK_ASK_CSS}</style>
      <div class="ov-quick-ask-panel">
        <form class="ov-quick-ask-form" onSubmit={(e) => void submit(e)}>
          <span class="ov-quick-ask-badge" aria-hidden="true">
            O
          </span>
          <input
            ref={inputRef}
            class="ov-quick-ask-input"
            type="text"
            value={text}
            placeholder={PLACEHOLDER}
            aria-label="Goal"
            disabled={busy}
            autoComplete="off"
            spellcheck={false}
            onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
          />
          <button type="submit" class="ov-quick-ask-send" disabled={!canSend}>
            {busy ? 'Opening\u2026' : 'Ask'}
          </button>
        </form>
        <div class="ov-quick-ask-footer">
          <div class="ov-quick-ask-chips">
            {PERSONA_CHIPS.map(({ handle }) => (
              <button
                key={handle}
                type="button"
                class="ov-quick-ask-chip"
                onClick={() => chip(handle)}
              >
                {handle}
              </button>
            ))}
          </div>
          <span class="ov-quick-ask-hint" role="status">
            {error ?? HINT_TEXT}
          </span>
        </div>
      </div>
    </div>
  );
}
