// The page side of the desktop host bridge. Outside the desktop host (a plain
// browser) hasHostBridge() is false and the callers use their in-page fallbacks.

export type Unlisten = () => void;

export function hasHostBridge(): boolean {
  return false;
}

export async function invoke<T>(_command: string, _args: Record<string, unknown> = {}): Promise<T> {
  throw new Error("no host bridge");
}

export async function emit(_event: string, _payload: unknown = null): Promise<void> {}

export async function listen<T>(
  _event: string,
  _handler: (event: { payload: T }) => void,
): Promise<Unlisten> {
  return () => {};
}
