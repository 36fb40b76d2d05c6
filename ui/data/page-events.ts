// Sending and hearing window events (their names are in protocol.ts). Each window has its own.
import { PageEvent } from "./protocol";

export function dispatchPageEvent(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }));
}

/** Listens for a window event; returns the operation that stops listening. */
export function onPageEvent(name: string, handler: (detail: unknown) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}

export function requestSync(): void {
  dispatchPageEvent(PageEvent.syncNow);
}
