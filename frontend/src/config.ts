const DEFAULT_SERVICE_HOST = 'api.orvane.app';
const DEFAULT_CONSOLE_HOST = 'console.orvane.app';

function host(value: unknown, fallback: string): string {
  const text = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return text === '' ? fallback : text;
}

export const SERVICE_HOST = host(import.meta.env.VITE_SERVICE_HOST, DEFAULT_SERVICE_HOST);
export const CONSOLE_HOST = host(import.meta.env.VITE_CONSOLE_HOST, DEFAULT_CONSOLE_HOST);

export const SERVICE_ORIGIN = `https://${SERVICE_HOST}`;
export const CONSOLE_ORIGIN = `https://${CONSOLE_HOST}`;
export const CONSOLE_START_URL = `${CONSOLE_ORIGIN}/orvane/workspace?app=desktop`;
