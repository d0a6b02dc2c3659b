import type { NativeRuntime } from '../../native/runtime';

type Handler = (args: Record<string, unknown>) => unknown;

/**
 * Stands in for the runtime the program injects into its pages, so tests exercise the real wrappers. Commands
 * without a handler reject with "Command {cmd} not found", as the program does.
 */
export class FakeRuntime implements NativeRuntime {
  readonly calls: { cmd: string; args: Record<string, unknown> }[] = [];
  private readonly handlers = new Map<string, Handler>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  async invoke(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) throw `Command ${cmd} not found`;
    return handler(args);
  }

  async listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler);
    this.listeners.set(event, set);
    return () => set.delete(handler);
  }

  async emit(event: string, payload?: unknown): Promise<void> {
    this.fire(event, payload);
  }

  fire(event: string, payload: unknown = null): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  invoked(cmd: string): number {
    return this.calls.filter((c) => c.cmd === cmd).length;
  }

  install(): this {
    globalThis.__ORVANE_NATIVE__ = true;
    globalThis.__ORVANE__ = this;
    return this;
  }

  static uninstall(): void {
    delete globalThis.__ORVANE_NATIVE__;
    delete globalThis.__ORVANE__;
  }
}
