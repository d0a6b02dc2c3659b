// The Unicode White_Space property, exactly: JavaScript's own trim also strips U+FEFF and keeps U+0085.
const WS = '\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000';
const EDGES = new RegExp(`^[${WS}]+|[${WS}]+$`, 'g');
const BLANK = new RegExp(`^[${WS}]*$`);
const LEADING = new RegExp(`^[${WS}]+`);

export function trimWhiteSpace(text: string): string {
  return text.replace(EDGES, '');
}

export function trimStartWhiteSpace(text: string): string {
  return text.replace(LEADING, '');
}

export function isBlank(text: string): boolean {
  return BLANK.test(text);
}

/** Browser local storage when the page has one and may use it. */
export function localStore(): Storage | undefined {
  try {
    const store = (globalThis as { localStorage?: Storage }).localStorage;
    return store ?? undefined;
  } catch {
    return undefined;
  }
}

export function sessionStore(): Storage | undefined {
  try {
    const store = (globalThis as { sessionStorage?: Storage }).sessionStorage;
    return store ?? undefined;
  } catch {
    return undefined;
  }
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
