// The broadcast from the data layer to the views.

import { useSyncExternalStore } from "react";
import type { Fragment, MemoAsk } from "./records";
import { store } from "./store";

export type SyncStatus =
  | { kind: "ok"; ask?: MemoAsk | null; unsaved?: number }
  | { kind: "no-auth"; pending: number; unsaved?: number }
  | { kind: "sync-fail"; pending: number; unsaved?: number };

export type SyncStatusListener = (status: SyncStatus, fragments: Fragment[]) => void;

export interface SyncSnapshot {
  status: SyncStatus;
  fragments: Fragment[];
}

const listeners = new Set<SyncStatusListener>();
let askSource: () => MemoAsk | null = () => null;
let unsavedSource: () => number = () => 0;
let last: SyncSnapshot | null = null;

/** The processing watch tells the broadcast where the current memo ask lives. */
export function setAskSource(source: () => MemoAsk | null): void {
  askSource = source;
}

/** The outbox tells the broadcast how many captures are not yet stored on this machine. */
export function setUnsavedSource(source: () => number): void {
  unsavedSource = source;
}

export function subscribe(listener: SyncStatusListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * Sends a status to every listener with its own copy of the fragment list.
 * An "ok" without an ask is completed with the current ask; every status
 * carries the number of captures only held in memory, when there are any.
 */
export function publish(status: SyncStatus): void {
  let complete: SyncStatus = status;
  if (status.kind === "ok" && !("ask" in status)) complete = { ...status, ask: askSource() };
  const unsaved = unsavedSource();
  if (unsaved > 0) complete = { ...complete, unsaved };
  last = { status: complete, fragments: store.fragments.slice() };
  for (const listener of [...listeners]) listener(complete, last.fragments.slice());
}

function lastSnapshot(): SyncSnapshot {
  last ??= { status: { kind: "ok", ask: askSource() }, fragments: store.fragments.slice() };
  return last;
}

function subscribeForHook(onChange: () => void): () => void {
  return subscribe(onChange);
}

/** The latest status and fragment copy, redrawing the component on each broadcast. */
export function useSyncStatus(): SyncSnapshot {
  return useSyncExternalStore(subscribeForHook, lastSnapshot, lastSnapshot);
}
