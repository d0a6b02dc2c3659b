import { describe, expect, test } from 'vitest';
import { isBlank, trimStartWhiteSpace, trimWhiteSpace } from './text';

describe('White_Space trimming', () => {
  test.each([
    ['ASCII blanks and breaks', ' \t\n\r\u000B\u000Cx y\t ', 'x y'],
    ['next line and no-break space', '\u0085\u00A0x\u0085', 'x'],
    ['ideographic and line separators', '\u3000\u2028x\u2029\u202F', 'x'],
    ['a byte order mark is not white space', '\uFEFFx\uFEFF', '\uFEFFx\uFEFF'],
    ['a zero-width space is not white space', '\u200Bx', '\u200Bx'],
  ])('%s', (_label, text, trimmed) => {
    expect(trimWhiteSpace(text)).toBe(trimmed);
  });

  test('start only, and blank texts', () => {
    expect(trimStartWhiteSpace('  a  ')).toBe('a  ');
    expect(isBlank(' \u3000\n')).toBe(true);
    expect(isBlank('\uFEFF')).toBe(false);
  });
});
