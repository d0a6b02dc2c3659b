import type { CommandArgs, CommandName, CommandResult, EventMap, EventName } from './types';

export type { CommandMap, EventMap, CommandName, EventName, CommandArgs, CommandResult } from './types';

/** What the program injects into each of its pages before page scripts run. */
export interface NativeRuntime {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

declare global {
  // eslint-disable-next-line no-var
  var __ORVANE_NATIVE__: boolean | undefined;
  // eslint-disable-next-line no-var
  var __ORVANE__: NativeRuntime | undefined;
}

export const NO_RUNTIME_MESSAGE = 'The Orvane desktop runtime is not available in this page.';

export function isNative(): boolean {
  return globalThis.__ORVANE_NATIVE__ === true;
}

function runtime(): NativeRuntime {
  const rt = globalThis.__ORVANE__;
  if (!isNative() || rt === undefined || typeof rt.invoke !== 'function') {
    throw new TypeError(NO_RUNTIME_MESSAGE);
  }
  return rt;
}

type OptionalArgs<K extends CommandName> = {} extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

/**
 * Sends one command. Inside the program a rejection carries the command's error text as a plain string; outside it
 * the call fails with a TypeError, as calling a missing invoke would.
 */
export async function invoke<K extends CommandName>(cmd: K, ...rest: OptionalArgs<K>): Promise<CommandResult<K>> {
  const args = (rest[0] ?? {}) as Record<string, unknown>;
  return (await runtime().invoke(cmd, args)) as CommandResult<K>;
}

export async function listen<K extends EventName>(
  event: K,
  handler: (payload: EventMap[K]) => void,
): Promise<() => void> {
  const rt = runtime();
  const unlisten = await rt.listen(event, (payload) => handler(payload as EventMap[K]));
  let removed = false;
  // Removing twice would send a second unlisten for an id the program may have handed out again.
  return () => {
    if (removed) return;
    removed = true;
    unlisten();
  };
}

export async function emit<K extends EventName>(event: K, payload?: EventMap[K]): Promise<void> {
  await runtime().emit(event, payload);
}
