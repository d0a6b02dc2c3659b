import { describe, expect, it } from 'vitest';
import { SERVICE_ORIGIN } from '../config';
import { configuredBaseUrl, initialPrefs, PREFS_KEY, readPrefs, resolveTheme, savePrefs } from './prefs';

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const map = new Map(Object.entries(initial));
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: (i) => [...map.keys()][i] ?? null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, String(v)),
  };
}

describe('preferences', () => {
  it('starts from the defaults when nothing usable is stored', () => {
    for (const stored of [undefined, 'not json', '[1,2]', 'null']) {
      const storage = memoryStorage(stored === undefined ? {} : { [PREFS_KEY]: stored });
      expect(initialPrefs(readPrefs(storage))).toEqual({
        baseUrl: SERVICE_ORIGIN,
        supabaseAnonKey: '',
        themePreference: 'dark',
        accentId: 'gold',
        activeTeamId: null,
        activeWorkspaceId: null,
        rightOpen: true,
        leftWidth: 232,
        rightWidth: 370,
        threadDrafts: {},
        uiMode: 'console',
      });
    }
    expect(readPrefs(null)).toEqual({});
  });

  it.each([
    ['empty base reads as the service origin', { baseUrl: '' }, 'baseUrl', SERVICE_ORIGIN],
    ['trailing slashes are dropped', { baseUrl: ' https://api.example.test/// ' }, 'baseUrl', 'https://api.example.test'],
    ['a base of slashes only leaves nothing', { baseUrl: '///' }, 'baseUrl', ''],
    ['a number for the base counts as absent', { baseUrl: 42 }, 'baseUrl', SERVICE_ORIGIN],
    ['compact reads as console', { uiMode: 'compact' }, 'uiMode', 'console'],
    ['focus stays focus', { uiMode: 'focus' }, 'uiMode', 'focus'],
    ['theme stands in for a missing preference', { theme: 'light' }, 'themePreference', 'light'],
    ['the preference wins over theme', { theme: 'light', themePreference: 'system' }, 'themePreference', 'system'],
    ['an unknown accent is kept as stored', { accentId: 'plum' }, 'accentId', 'plum'],
    ['rightOpen stored as text counts as absent', { rightOpen: 'no' }, 'rightOpen', true],
    ['widths are taken when numeric', { leftWidth: 300, rightWidth: '9' }, 'rightWidth', 370],
  ])('%s', (_name, stored, key, expected) => {
    const storage = memoryStorage({ [PREFS_KEY]: JSON.stringify(stored) });
    expect(initialPrefs(readPrefs(storage))[key as keyof ReturnType<typeof initialPrefs>]).toEqual(expected);
  });

  it('lays each write over the record stored at that moment', () => {
    const storage = memoryStorage({ [PREFS_KEY]: JSON.stringify({ foreign: 1, accentId: 'sky' }) });
    savePrefs({ rightOpen: false }, storage);
    storage.setItem(PREFS_KEY, JSON.stringify({ ...JSON.parse(storage.getItem(PREFS_KEY)!), other: 'x' }));
    savePrefs({ accentId: 'rose' }, storage);
    expect(JSON.parse(storage.getItem(PREFS_KEY)!)).toEqual({ foreign: 1, accentId: 'rose', rightOpen: false, other: 'x' });
  });

  it('replaces stored text that is not JSON on the next write', () => {
    const storage = memoryStorage({ [PREFS_KEY]: '{broken' });
    savePrefs({ uiMode: 'focus' }, storage);
    expect(JSON.parse(storage.getItem(PREFS_KEY)!)).toEqual({ uiMode: 'focus' });
  });

  it('falls back to the service origin only when a configured base leaves nothing', () => {
    expect(configuredBaseUrl(' ///  ')).toBe(SERVICE_ORIGIN);
    expect(configuredBaseUrl('https://x.test/api/')).toBe('https://x.test/api');
  });

  it('resolves system after the colour scheme and leaves other preferences as they are', () => {
    expect(resolveTheme('system', true)).toBe('dark');
    expect(resolveTheme('system', false)).toBe('light');
    expect(resolveTheme('light', true)).toBe('light');
  });
});
