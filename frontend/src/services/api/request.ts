/** What one API request may carry beyond the fetch options. */
export interface ApiRequestOptions extends Omit<RequestInit, 'headers' | 'method'> {
  method?: string;
  headers?: Record<string, string> | Headers | [string, string][];
  idempotencyKey?: string;
  skipJsonContentType?: boolean;
}

/** The part of the API client that the operation table sends its requests through. */
export interface ApiTransport {
  readonly baseUrl: string;
  getWorkspaceId(): string | null;
  getTeamId(): string | null;
  requestJson<T = any>(path: string, options?: ApiRequestOptions): Promise<T>;
}
