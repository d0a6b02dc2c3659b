import { trimWhiteSpace } from './text';

export type BasePalette = Record<(typeof BASE_KEYS)[number], string>;

const BASE_KEYS = [
  'canvas', 'raised', 'overlay', 'sunken', 'inset', 'deviceScreen', 'borderSubtle', 'borderControl',
  'textPrimary', 'textSecondary', 'textMuted', 'success', 'successFill', 'successInk', 'successSoft',
  'warning', 'warningFill', 'warningInk', 'warningSoft', 'danger', 'dangerFill', 'dangerInk', 'dangerSoft',
  'info', 'infoFill', 'infoInk', 'infoSoft', 'scrim', 'violet', 'solidCtaBg', 'solidCtaInk',
] as const;

function base(values: string[]): BasePalette {
  return Object.fromEntries(BASE_KEYS.map((key, i) => [key, values[i]])) as BasePalette;
}

export const DARK_PALETTE: Readonly<BasePalette> = Object.freeze(base([
  '#040406', '#101013', '#16161A', '#020203', '#0C0C0F', '#FFFFFF',
  'rgba(255, 255, 255, 0.08)', 'rgba(255, 255, 255, 0.14)',
  '#F5F5F7', '#A6A6B4', '#868696',
  '#34D399', '#059669', '#FFFFFF', 'rgba(52, 211, 153, 0.14)',
  '#FBBF24', '#D97706', '#09090B', 'rgba(251, 191, 36, 0.14)',
  '#F87171', '#DC2626', '#FFFFFF', 'rgba(248, 113, 113, 0.14)',
  '#60A5FA', '#2563EB', '#FFFFFF', 'rgba(96, 165, 250, 0.14)',
  'rgba(4, 4, 6, 0.80)', '#A78BFA', '#F2F2F2', '#0A0A0C',
]));

export const LIGHT_PALETTE: Readonly<BasePalette> = Object.freeze(base([
  '#F4F4F7', '#FFFFFF', '#FFFFFF', '#EAEAEE', '#EFEFF3', '#FFFFFF',
  'rgba(9, 9, 11, 0.09)', 'rgba(9, 9, 11, 0.18)',
  '#09090B', '#4A4A57', '#5E5E6E',
  '#047857', '#059669', '#FFFFFF', 'rgba(4, 120, 87, 0.10)',
  '#92400E', '#B45309', '#FFFFFF', 'rgba(180, 83, 9, 0.10)',
  '#B91C1C', '#DC2626', '#FFFFFF', 'rgba(220, 38, 38, 0.10)',
  '#1D4ED8', '#2563EB', '#FFFFFF', 'rgba(37, 99, 235, 0.10)',
  'rgba(9, 9, 11, 0.56)', '#6D28D9', '#0A0A0C', '#FFFFFF',
]));

/** canvas, raised, overlay, sunken, inset */
export type Tints = readonly [string, string, string, string, string];

export interface Accent {
  id: string;
  label: string;
  fill: string;
  fillDark: string;
  ink: string;
  inkDark: string;
  accentTextLight: string;
  accentTextDark: string;
  darkTints: Tints;
  lightTints: Tints;
}

function accent(row: string, darkTints: string, lightTints: string): Accent {
  const [id, label, fill, fillDark, ink, inkDark, accentTextLight, accentTextDark] = row.split('|');
  const tints = (text: string) => text.split(',').map((t) => t.trim()) as unknown as Tints;
  return Object.freeze({
    id, label, fill, fillDark, ink, inkDark, accentTextLight, accentTextDark,
    darkTints: tints(darkTints), lightTints: tints(lightTints),
  });
}

export const ACCENTS: readonly Accent[] = Object.freeze([
  accent('gold|Sovereign Gold|#D4A504|#E0B308|#09090B|#09090B|#7A5E00|#EBC947',
    '#040406, #101013, #16161A, #020203, #0C0C0F', '#F4F4F7, #FFFFFF, #FFFFFF, #EAEAEE, #EFEFF3'),
  accent('brass|Brass|#8A6A1F|#D4AA4C|#FFFFFF|#09090B|#564213|#E0C27E',
    '#0F0C07, #16130E, #1F1C16, #090703, #0C0905', '#F6F4F0, #FCFAF6, #FFFFFF, #EAE8E4, #F0EEEA'),
  accent('violet|Violet|#6D3CD8|#7C4DE0|#FFFFFF|#FFFFFF|#442586|#A17FE9',
    '#0C0C11, #131319, #1C1B21, #07070C, #09090E', '#F4F3F8, #FAFAFE, #FFFFFF, #E8E8EC, #EEEDF2'),
  accent('emerald|Emerald|#058258|#10B981|#FFFFFF|#04140D|#035137|#53CDA4',
    '#080E0B, #0F1512, #171E1A, #040906, #060B08', '#F1F5F3, #F7FCF9, #FFFFFF, #E5E9E7, #EBEFED'),
  accent('sky|Sky|#2563EB|#2E6EE8|#FFFFFF|#FFFFFF|#173D92|#6997EE',
    '#0A0C12, #111419, #191C22, #05070C, #07090F', '#F2F4F8, #F8FAFF, #FFFFFF, #E6E8EC, #ECEEF2'),
  accent('rose|Rose|#C92D47|#CF354F|#FFFFFF|#FFFFFF|#7D1C2C|#DC6E80',
    '#110A0A, #191112, #211A1A, #0B0606, #0E0808', '#F8F2F2, #FEF9F9, #FFFFFF, #ECE7E7, #F2EDED'),
  accent('amber|Amber|#B45309|#F59E0B|#FFFFFF|#09090B|#703306|#F8B94F',
    '#110B08, #18120F, #211A17, #0B0604, #0E0806', '#F8F3F1, #FEF9F7, #FFFFFF, #ECE7E5, #F2EDEB'),
  accent('teal|Teal|#0D7A6E|#14B8A6|#FFFFFF|#041C19|#084C44|#56CCBF',
    '#070E0D, #0E1514, #161E1C, #030908, #050B0A', '#F0F5F4, #F6FCFB, #FFFFFF, #E4EAE8, #EAEFEE'),
  accent('indigo|Indigo|#4F46E5|#5E60E4|#FFFFFF|#FFFFFF|#312B8E|#8B8DEC',
    '#0B0C12, #121319, #1A1B22, #06070C, #08090E', '#F3F4F8, #F9FAFE, #FFFFFF, #E7E8EC, #EDEEF2'),
  accent('crimson|Crimson|#CC2020|#DC2626|#FFFFFF|#FFFFFF|#7E1414|#E66363',
    '#110A0A, #191211, #211A19, #0B0605, #0E0807', '#F8F3F2, #FEF9F8, #FFFFFF, #ECE7E6, #F2EDEC'),
  accent('slate|Slate|#475569|#5B6B8C|#FFFFFF|#FFFFFF|#2C3541|#8994AC',
    '#090D12, #101419, #181C22, #05070C, #070A0E', '#F2F4F8, #F8FBFE, #FFFFFF, #E6E8EC, #ECEEF2'),
]);

export interface ThemePalette extends BasePalette {
  mode: string;
  accentId: string;
  accentLabel: string;
  accentFill: string;
  accentInk: string;
  accentText: string;
  accentSoft: string;
  accentBorder: string;
  focusRing: string;
}

export function findAccent(id: unknown): Accent {
  return ACCENTS.find((a) => a.id === id) ?? ACCENTS[0];
}



export function toRgba(color: string, alpha: number): string {
  const a = Number.isNaN(alpha) ? 0 : Math.min(1, Math.max(0, alpha));
  let hex = trimWhiteSpace(String(color));
  if (hex.startsWith('#')) hex = hex.slice(1);
  if (!/^([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(hex)) return color;
  if (hex.length === 3) hex = [...hex].map((c) => c + c).join('');
  const channel = (i: number) => parseInt(hex.slice(i, i + 2), 16);
  return `rgba(${channel(0)}, ${channel(2)}, ${channel(4)}, ${a})`;
}

export function buildPalette(mode: string, accentId: string): ThemePalette {
  const light = mode === 'light';
  const dark = mode === 'dark';
  const chosen = findAccent(accentId);
  const [canvas, raised, overlay, sunken, inset] = light ? chosen.lightTints : chosen.darkTints;
  const accentFill = dark ? chosen.fillDark : chosen.fill;
  return {
    ...(light ? LIGHT_PALETTE : DARK_PALETTE),
    mode,
    accentId: chosen.id,
    accentLabel: chosen.label,
    canvas,
    raised,
    overlay,
    sunken,
    inset,
    accentFill,
    accentInk: dark ? chosen.inkDark : chosen.ink,
    accentText: dark ? chosen.accentTextDark : chosen.accentTextLight,
    accentSoft: toRgba(accentFill, dark ? 0.14 : 0.11),
    accentBorder: toRgba(accentFill, dark ? 0.42 : 0.35),
    focusRing: dark ? accentFill : '#09090B',
  };
}

/** The 27 style tokens, in the order they are written, each with the palette field it takes. */
export const STYLE_TOKENS: readonly (readonly [string, keyof ThemePalette])[] = Object.freeze([
  ['--ov-canvas', 'canvas'],
  ['--ov-raised', 'raised'],
  ['--ov-overlay', 'overlay'],
  ['--ov-sunken', 'sunken'],
  ['--ov-inset', 'inset'],
  ['--ov-device-screen', 'deviceScreen'],
  ['--ov-border-subtle', 'borderSubtle'],
  ['--ov-border-control', 'borderControl'],
  ['--ov-text-primary', 'textPrimary'],
  ['--ov-text-secondary', 'textSecondary'],
  ['--ov-text-muted', 'textMuted'],
  ['--ov-success', 'success'],
  ['--ov-warning', 'warning'],
  ['--ov-danger', 'danger'],
  ['--ov-info', 'info'],
  ['--ov-violet', 'violet'],
  ['--ov-accent', 'accentFill'],
  ['--ov-accent-text', 'accentText'],
  ['--ov-accent-ink', 'accentInk'],
  ['--ov-accent-soft', 'accentSoft'],
  ['--ov-accent-border', 'accentBorder'],
  ['--ov-scrim', 'scrim'],
  ['--ov-danger-soft', 'dangerSoft'],
  ['--ov-danger-ink', 'dangerInk'],
  ['--ov-focus-ring', 'focusRing'],
  ['--ov-solid-cta-bg', 'solidCtaBg'],
  ['--ov-solid-cta-ink', 'solidCtaInk'],
] as const);

export interface StyleTarget {
  style: { setProperty(name: string, value: string): void };
}

/** Writes the palette over the stylesheet's defaults; without a document there is nothing to write. */
export function applyPalette(palette: ThemePalette, target?: StyleTarget): void {
  const element = target ?? (typeof document === 'undefined' ? undefined : document.documentElement);
  if (!element) return;
  for (const [name, field] of STYLE_TOKENS) element.style.setProperty(name, String(palette[field]));
}
