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

const SAVED_AT_FIELD = ',"savedAt":"';

/** The text before and after the value of `savedAt`, the one field every write changes. */
function aroundSavedAt(text: string): [string, string] | null {
  const at = text.indexOf(SAVED_AT_FIELD);
  const end = at < 0 ? -1 : text.indexOf('"', at + SAVED_AT_FIELD.length);
  return end < 0 ? null : [text.slice(0, at), text.slice(end)];
}

// Slices share the texts' characters, so comparing them copies nothing.
function sameApartFromSavedAt(stored: string | null, text: string): boolean {
  if (stored === null || stored.length !== text.length) return false;
  const before = aroundSavedAt(stored);
  const now = aroundSavedAt(text);
  return before !== null && now !== null && before[0] === now[0] && before[1] === now[1];
}

/**
 * Writes the snapshot; when the store refuses it, a reduced form that drops
 * what can be fetched again; when that fails too, gives up silently.
 *
 * A snapshot the key already holds, apart from its time of writing, is not
 * written again: most syncs change nothing, and each rewrite of thousands of
 * fragments makes both this page and the browser's storage hold the whole
 * text once more for a while.
 */
export function saveSnapshot(rev = 0): void {
  const key = snapshotKey();
  const full = buildSnapshot(rev);
  const text = LocalStore.jsonText(full);
  if (text !== undefined && (sameApartFromSavedAt(LocalStore.get(key), text) || LocalStore.set(key, text))) return;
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
