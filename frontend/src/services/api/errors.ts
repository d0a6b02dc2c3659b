export class OrvaneApiError extends Error {
  readonly status: number;
  readonly code: string;
  readonly body: unknown;

  constructor(status: number, code: string, message: string, body: unknown) {
    super(message);
    this.name = 'OrvaneApiError';
    this.status = status;
    this.code = code;
    this.body = body;
  }
}
