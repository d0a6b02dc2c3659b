import { describe, expect, test } from 'vitest';
import { ACCENTS, applyPalette, buildPalette, DARK_PALETTE, findAccent, LIGHT_PALETTE, STYLE_TOKENS, toRgba } from './palette';

describe('buildPalette', () => {
  test.each<[string, string, string, Record<string, string>]>([
    ['gold, dark', 'dark', 'gold', {
      accentFill: '#E0B308', accentInk: '#09090B', accentText: '#EBC947', focusRing: '#E0B308', canvas: '#040406',
      accentSoft: 'rgba(224, 179, 8, 0.14)', accentBorder: 'rgba(224, 179, 8, 0.42)', accentLabel: 'Sovereign Gold',
    }],
    ['gold, light', 'light', 'gold', {
      accentFill: '#D4A504', accentText: '#7A5E00', focusRing: '#09090B', canvas: '#F4F4F7',
      accentSoft: 'rgba(212, 165, 4, 0.11)', accentBorder: 'rgba(212, 165, 4, 0.35)', textPrimary: '#09090B',
    }],
    ['emerald, dark', 'dark', 'emerald', { accentInk: '#04140D', canvas: '#080E0B', inset: '#060B08' }],
    ['slate, light tints', 'light', 'slate', { canvas: '#F2F4F8', raised: '#F8FBFE', overlay: '#FFFFFF', sunken: '#E6E8EC', inset: '#ECEEF2' }],
    ['an unknown accent is gold', 'dark', 'neon', { accentId: 'gold', accentFill: '#E0B308' }],
    ['another mode: dark base and tints, light accent values', 'system', 'violet', {
      mode: 'system', canvas: '#0C0C11', textPrimary: '#F5F5F7', accentFill: '#6D3CD8', accentInk: '#FFFFFF',
      accentText: '#442586', focusRing: '#09090B', accentSoft: 'rgba(109, 60, 216, 0.11)', accentBorder: 'rgba(109, 60, 216, 0.35)',
    }],
  ])('%s', (_label, mode, accent, fields) => {
    expect(buildPalette(mode, accent)).toMatchObject(fields);
  });

  test('holds every base key, then the accent keys', () => {
    const palette = buildPalette('light', 'rose');
    expect(Object.keys(palette)).toEqual([
      ...Object.keys(LIGHT_PALETTE),
      'mode', 'accentId', 'accentLabel', 'accentFill', 'accentInk', 'accentText', 'accentSoft', 'accentBorder', 'focusRing',
    ]);
    expect(Object.keys(DARK_PALETTE)).toHaveLength(31);
    expect(palette.scrim).toBe('rgba(9, 9, 11, 0.56)');
  });

  test('eleven accents, gold first', () => {
    expect(ACCENTS.map((a) => a.id)).toEqual([
      'gold', 'brass', 'violet', 'emerald', 'sky', 'rose', 'amber', 'teal', 'indigo', 'crimson', 'slate',
    ]);
    expect(findAccent(undefined).id).toBe('gold');
    expect(findAccent('teal').label).toBe('Teal');
  });
});

describe('toRgba', () => {
  test.each<[string, number, string]>([
    ['#abc', 2, 'rgba(170, 187, 204, 1)'],
    ['red', 0.5, 'red'],
    ['  #E0B308 ', -1, 'rgba(224, 179, 8, 0)'],
    ['E0B308', 0.25, 'rgba(224, 179, 8, 0.25)'],
    ['##E0B308', 1, '##E0B308'],
    ['#E0B30', 1, '#E0B30'],
    ['#GGGGGG', 1, '#GGGGGG'],
  ])('%s at %d', (color, alpha, result) => {
    expect(toRgba(color, alpha)).toBe(result);
  });
});

describe('applyPalette', () => {
  test('writes the 27 tokens in order', () => {
    const written: [string, string][] = [];
    applyPalette(buildPalette('dark', 'sky'), { style: { setProperty: (n, v) => written.push([n, v]) } });
    expect(written).toHaveLength(27);
    expect(written.map(([n]) => n)).toEqual(STYLE_TOKENS.map(([n]) => n));
    expect(written[0]).toEqual(['--ov-canvas', '#0A0C12']);
    expect(written[16]).toEqual(['--ov-accent', '#2E6EE8']);
    expect(written[24]).toEqual(['--ov-focus-ring', '#2E6EE8']);
    expect(written[26]).toEqual(['--ov-solid-cta-ink', '#0A0A0C']);
  });

  test('does nothing without a document', () => {
    expect(() => applyPalette(buildPalette('dark', 'gold'))).not.toThrow();
  });
});
