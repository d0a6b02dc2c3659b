export type ShortcutAction =
  | { kind: 'togglePalette' }
  | { kind: 'newThread' }
  | { kind: 'nav'; nav: string }
  | { kind: 'refresh' }
  | { kind: 'escape' }
  | { kind: 'toggleShortcuts' }
  | { kind: 'toggleRight' };

export interface ShortcutKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
}

const DIGIT_NAV: Record<string, string> = { '1': 'home', '2': 'threads', '3': 'inbox', '4': 'files', '5': 'runtime' };

export function isTextField(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const tag = target.tagName;
  if (tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if ((target as HTMLElement).isContentEditable === true) return true;
  // Some engines lack isContentEditable; the attribute, also inherited from an ancestor, says the same.
  const host = target.closest('[contenteditable]');
  return host !== null && host.getAttribute('contenteditable') !== 'false';
}

/** The first matching row of the shortcut table, or null; escape is the one match whose default action stays. */
export function matchShortcut(event: ShortcutKey): ShortcutAction | null {
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key;
  const letter = key.length === 1 ? key.toLowerCase() : '';
  if (ctrl && letter === 'k') return { kind: 'togglePalette' };
  if (ctrl && letter === 'n') return { kind: 'newThread' };
  if (ctrl && key === ',') return { kind: 'nav', nav: 'settings' };
  if (ctrl && letter === 'r') return { kind: 'refresh' };
  if (key === 'Escape') return { kind: 'escape' };
  const inText = isTextField(event.target);
  if (key === '?' && !ctrl && !event.altKey && !inText) return { kind: 'toggleShortcuts' };
  if (!ctrl || inText) return null;
  if (letter === 'i') return { kind: 'toggleRight' };
  if (letter === 'b') return { kind: 'nav', nav: 'bridge' };
  if (Object.hasOwn(DIGIT_NAV, key)) return { kind: 'nav', nav: DIGIT_NAV[key] };
  return null;
}
