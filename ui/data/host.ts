// The page side of the desktop host bridge. Outside the desktop host (a plain
// browser) hasHostBridge() is false and the callers use their in-page fallbacks.
//
// Inside the host the shell injects window.__QLET_HOST__ before the page's
// scripts run; the command and event modules are the host's own and are
// loaded on first use.

export type Unlisten = () => void;

type Handler<T> = (event: { payload: T }) => void;

interface HostBridgeObject {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  emit(event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: Handler<unknown>): Promise<Unlisten>;
  startDrag(): void;
}

interface CommandModule {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

interface EventModule {
  emit(event: string, payload: unknown): Promise<void>;
  listen(event: string, handler: Handler<unknown>): Promise<Unlisten>;
}

declare global {
  interface Window {
    __QLET_HOST__?: HostBridgeObject;
  }
}

const COMMAND_MODULE = "/__host/invoke.js";
const EVENT_MODULE = "/__host/event.js";

let commandModule: Promise<CommandModule> | undefined;
let eventModule: Promise<EventModule> | undefined;

function bridge(): HostBridgeObject | undefined {
  return typeof window === "undefined" ? undefined : window.__QLET_HOST__;
}

function requireBridge(): void {
  if (!bridge()) throw new Error("no host bridge");
}

export function hasHostBridge(): boolean {
  return bridge() !== undefined;
}

/** Runs a host command; rejects with the host's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  requireBridge();
  commandModule ??= import(/* @vite-ignore */ COMMAND_MODULE) as Promise<CommandModule>;
  return (await (await commandModule).invoke(command, args)) as T;
}

async function events(): Promise<EventModule> {
  requireBridge();
  eventModule ??= import(/* @vite-ignore */ EVENT_MODULE) as Promise<EventModule>;
  return eventModule;
}

/** Sends an event to the host's listeners and every page, this one included. */
export async function emit(event: string, payload: unknown = null): Promise<void> {
  await (await events()).emit(event, payload);
}

/** Subscribes to an event from any sender; resolves to the unsubscribe operation. */
export async function listen<T>(event: string, handler: (event: { payload: T }) => void): Promise<Unlisten> {
  return (await events()).listen(event, handler as Handler<unknown>);
}

/**
 * Moves the window with the pointer: call from a primary-button mousedown on
 * a drag region. Does nothing outside the host.
 */
export function startDrag(): void {
  bridge()?.startDrag();
}
