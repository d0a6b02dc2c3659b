export interface SeenRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Reply = { status?: number; json?: unknown } | Error;
type Route = (request: SeenRequest) => Reply | Promise<Reply>;

/** A fetch stand-in answering by "METHOD path?query"; unknown requests get 404. */
export class FakeService {
  readonly requests: SeenRequest[] = [];
  private readonly routes = new Map<string, Route>();

  on(key: string, route: Route | Reply): this {
    this.routes.set(key, typeof route === 'function' ? route : () => route);
    return this;
  }

  seen(key: string): SeenRequest[] {
    return this.requests.filter((r) => `${r.method} ${new URL(r.url).pathname}${new URL(r.url).search}` === key);
  }

  readonly fetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    const text = typeof init.body === 'string' ? init.body : undefined;
    const request: SeenRequest = {
      method: (init.method ?? 'GET').toUpperCase(),
      url: input,
      headers,
      body: text === undefined ? undefined : JSON.parse(text),
    };
    this.requests.push(request);
    const url = new URL(input);
    const route =
      this.routes.get(`${request.method} ${url.pathname}${url.search}`) ??
      this.routes.get(`${request.method} ${url.pathname}`);
    const reply = route ? await route(request) : { status: 404, json: { error: 'not found' } };
    if (reply instanceof Error) throw reply;
    const status = reply.status ?? 200;
    const body = reply.json === undefined || status === 204 ? null : JSON.stringify(reply.json);
    return new Response(body, { status, headers: { 'Content-Type': 'application/json' } });
  };
}
