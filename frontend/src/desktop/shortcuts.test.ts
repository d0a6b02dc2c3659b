// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isTextField, matchShortcut, type ShortcutKey } from './shortcuts';

function key(k: string, mods: Partial<ShortcutKey> = {}): ShortcutKey {
  return { key: k, ctrlKey: false, metaKey: false, altKey: false, target: document.body, ...mods };
}

describe('in-page shortcuts', () => {
  const input = document.createElement('input');
  const editable = document.createElement('div');
  editable.setAttribute('contenteditable', 'true');
  document.body.append(input, editable);

  it.each([
    ['Ctrl+K toggles the palette', key('k', { ctrlKey: true }), { kind: 'togglePalette' }],
    ['Meta+K counts as Ctrl', key('K', { metaKey: true }), { kind: 'togglePalette' }],
    ['Ctrl+Shift+N still matches', key('N', { ctrlKey: true }), { kind: 'newThread' }],
    ['Ctrl+, opens settings', key(',', { ctrlKey: true }), { kind: 'nav', nav: 'settings' }],
    ['Ctrl+R in a text field still refreshes', key('r', { ctrlKey: true, target: input }), { kind: 'refresh' }],
    ['Escape always', key('Escape', { target: input }), { kind: 'escape' }],
    ['? outside text toggles the overlay', key('?'), { kind: 'toggleShortcuts' }],
    ['? inside a text field is typed', key('?', { target: input }), null],
    ['? with Alt does nothing', key('?', { altKey: true }), null],
    ['Ctrl+I toggles the right panel', key('i', { ctrlKey: true }), { kind: 'toggleRight' }],
    ['Ctrl+I in editable content does nothing', key('i', { ctrlKey: true, target: editable }), null],
    ['Ctrl+B opens the bridge', key('b', { metaKey: true }), { kind: 'nav', nav: 'bridge' }],
    ['Ctrl+3 opens the inbox', key('3', { ctrlKey: true }), { kind: 'nav', nav: 'inbox' }],
    ['Ctrl+5 opens the runtime', key('5', { ctrlKey: true }), { kind: 'nav', nav: 'runtime' }],
    ['Ctrl+6 matches nothing', key('6', { ctrlKey: true }), null],
    ['a plain letter matches nothing', key('k'), null],
  ])('%s', (_name, event, expected) => {
    expect(matchShortcut(event)).toEqual(expected);
  });

  it('counts inputs, text areas, selects and editable content as text fields', () => {
    expect(isTextField(document.createElement('textarea'))).toBe(true);
    expect(isTextField(document.createElement('select'))).toBe(true);
    expect(isTextField(document.createElement('button'))).toBe(false);
    expect(isTextField(null)).toBe(false);
  });
});
