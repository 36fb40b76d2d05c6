// The per-account snapshot of the store that lets the main window start at
// once, and the revision it corresponds to.

import { whenIdleAfterPaint } from "./after-paint";
import { Keys, LocalStore } from "./local-store";
import { dispatchPageEvent } from "./page-events";
import { PageEvent } from "./protocol";
import { isPlaceholderId, type EntityHistory } from "./records";
import { accountIdentifier, storedToken } from "./service";
import { listOf, mergeFields, refill, store } from "./store";

export const REDUCED_FRAGMENT_LIMIT = 800;

export function snapshotKey(identifier = accountIdentifier()): string {
  return Keys.cachePrefix + identifier;
}

// ---- revision bookkeeping (memory only) ---------------------------------

let heldRevision = { rev: 0, identifier: "" };

export function setRevision(rev: unknown, identifier = accountIdentifier()): void {
  const valid = typeof rev === "number" && Number.isInteger(rev) && rev > 0;
  heldRevision = { rev: valid ? rev : 0, identifier };
}

/** The revision held for this account; 0 after switching accounts. */
export function revisionFor(identifier = accountIdentifier()): number {
  return heldRevision.identifier === identifier ? heldRevision.rev : 0;
}

// ---- save and hydrate ---------------------------------------------------

function buildSnapshot(rev: number) {
  return {
    rev,
    savedAt: new Date().toISOString(),
    fragments: store.fragments.filter((f) => !isPlaceholderId(String(f.id))),
    topics: store.topics,
    folders: store.folders,
    entities: store.entities,
    entityHistories: Object.fromEntries(store.entityHistories),
    digest: store.digest,
    insights: store.insights,
    ledger: store.usage,
    memos: store.memos,
    settings: store.settings,
  };
}

/**
 * Writes the snapshot; when the store refuses it, a reduced form that drops
 * what can be fetched again; when that fails too, gives up silently.
 */
export function saveSnapshot(rev = 0): void {
  const key = snapshotKey();
  const full = buildSnapshot(rev);
  if (LocalStore.setJson(key, full)) return;
  LocalStore.setJson(key, {
    ...full,
    rev: 0,
    degraded: true,
    entities: [],
    entityHistories: {},
    insights: [],
    fragments: full.fragments.slice(0, REDUCED_FRAGMENT_LIMIT),
  });
}

// ---- deferred save -------------------------------------------------------

// Rewriting thousands of fragments takes tens of milliseconds, so a change asks
// for a save that runs once the browser is idle, after the frame that shows the
// change: asks made meanwhile share it, and a page going away writes at once.
export const SAVE_WAIT_MS = 1000;

let pendingSave: { identifier: string; cancel: () => void } | null = null;
let flushOnLeave = false;

function installFlushOnLeave(): void {
  if (flushOnLeave || typeof window === "undefined") return;
  flushOnLeave = true;
  window.addEventListener("pagehide", flushSnapshotSave);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flushSnapshotSave();
  });
}

/** Asks for a snapshot save of this account's store, with the revision held when it runs. */
export function scheduleSnapshotSave(): void {
  if (pendingSave) return;
  installFlushOnLeave();
  pendingSave = { identifier: accountIdentifier(), cancel: whenIdleAfterPaint(flushSnapshotSave, SAVE_WAIT_MS) };
}

/** Runs the pending save now. A sign-out or account switch since the ask drops it. */
export function flushSnapshotSave(): void {
  const pending = pendingSave;
  if (!pending) return;
  pendingSave = null;
  pending.cancel();
  if (storedToken() && accountIdentifier() === pending.identifier) saveSnapshot(revisionFor());
}

/** Fills the store from this account's snapshot; false leaves the store untouched. */
export function hydrateSnapshot(): boolean {
  const snap = LocalStore.getJson(snapshotKey()) as Record<string, unknown> | undefined;
  if (!snap || typeof snap !== "object" || Array.isArray(snap)) return false;
  if (typeof snap.savedAt !== "string" || !Array.isArray(snap.fragments)) return false;

  setRevision(snap.degraded === true ? 0 : snap.rev);
  refill(store.fragments, snap.fragments);
  refill(store.topics, listOf(snap.topics));
  refill(store.folders, listOf(snap.folders));
  refill(store.entities, listOf(snap.entities));
  store.entityHistories.clear();
  const histories = snap.entityHistories;
  if (histories && typeof histories === "object") {
    for (const [id, history] of Object.entries(histories)) store.entityHistories.set(id, history as EntityHistory);
  }
  if (snap.digest) mergeFields(store.digest, snap.digest);
  refill(store.insights, listOf(snap.insights));
  mergeFields(store.usage, snap.ledger);
  refill(store.memos, listOf(snap.memos));
  mergeFields(store.settings, snap.settings);
  dispatchPageEvent(PageEvent.hydrated);
  return true;
}

/**
 * Drops snapshots to make room (they can always be fetched again), except the
 * one under `keep` when given.
 */
export function dropSnapshots(keep?: string): void {
  for (const key of LocalStore.keys(Keys.cachePrefix)) if (key !== keep) LocalStore.remove(key);
}
