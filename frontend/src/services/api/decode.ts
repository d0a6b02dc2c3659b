import { isRecord } from '../text';
import { OrvaneApiError } from './errors';

/** An empty answer reads as an empty record, a non-JSON one as a record holding the raw text. */
export function decodeBody(text: string): unknown {
  if (text === '') return {};
  try {
    return JSON.parse(text);
  } catch {
    return { message: text };
  }
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

function asText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value !== 'object') return String(value);
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

export function apiErrorFor(status: number, decoded: unknown): OrvaneApiError {
  const answer = typeof decoded === 'object' && decoded !== null ? (decoded as Record<string, unknown>) : {};
  const error = isRecord(answer.error) ? answer.error : undefined;
  let code = `HTTP_${status}`;
  if (error && present(error.code)) code = asText(error.code);
  else if (present(answer.code)) code = asText(answer.code);
  let message = `Request failed (${status})`;
  if (error && present(error.message)) message = asText(error.message);
  else if (present(answer.error) && !isRecord(answer.error)) message = asText(answer.error);
  else if (present(answer.message)) message = asText(answer.message);
  return new OrvaneApiError(status, code, message, decoded);
}
