// Keeping the store in step with the service: the delta sync, the full
// refresh, the record of the last outcome and the scheduler that retries.

import { applySettings } from "./account-settings";
import { Keys, LocalStore } from "./local-store";
import { dispatchPageEvent, onPageEvent } from "./page-events";
import { PageEvent } from "./protocol";
import type { EntityHistory, Fragment, SyncState } from "./records";
import {
  ServiceError,
  fetchDelta,
  fetchDigests,
  fetchEntities,
  fetchEntityHistory,
  fetchFolders,
  fetchFragments,
  fetchInsights,
  fetchMemos,
  fetchSettings,
  fetchTopics,
  fetchUsage,
  storedToken,
  type DeltaResponse,
  type InsightsAnswer,
} from "./service";
import { revisionFor, scheduleSnapshotSave, setRevision } from "./snapshot";
import { byCapturedAt, listOf, mergeFields, refill, store } from "./store";

export interface SyncResult {
  ok: boolean;
  live: boolean;
  error?: string;
  authExpired?: boolean;
}

const NOT_SIGNED_IN: SyncResult = { ok: true, live: false };
const HISTORY_COUNT = 8;

// ---- last outcome -------------------------------------------------------

export function recordSyncState(error?: string): SyncState {
  const state: SyncState =
    error === undefined ? { at: new Date().toISOString(), ok: true } : { at: new Date().toISOString(), ok: false, error };
  LocalStore.setJson(Keys.syncState, state);
  dispatchPageEvent(PageEvent.syncState, state);
  return state;
}

export function readSyncState(): SyncState | null {
  const value = LocalStore.getJson(Keys.syncState) as SyncState | undefined;
  return value && typeof value === "object" && typeof value.at === "string" ? value : null;
}

function failed(error: unknown): SyncResult {
  const message = error instanceof Error ? error.message : String(error);
  recordSyncState(message);
  return { ok: false, live: false, error: message, authExpired: error instanceof ServiceError && error.status === 401 };
}

// ---- applying answers ---------------------------------------------------

function applyInsights(answer: InsightsAnswer | null | undefined): void {
  refill(store.insights, listOf(answer?.items));
  LocalStore.set(Keys.insights, answer?.enabled === true ? "1" : "0");
}

/** Merges one delta answer into the store. */
export function applyDelta(delta: DeltaResponse): void {
  const puts = listOf<Fragment>(delta.puts).filter((f) => f && typeof f.id === "string");
  if (delta.reset === true) {
    refill(store.fragments, puts);
  } else {
    // Merged in place, in one pass over the store whatever the size of the
    // answer; the sort finds an ordered list in one pass too.
    const list = store.fragments;
    const gone = new Set(listOf<string>(delta.dels));
    if (gone.size) refill(list, list.filter((f) => !gone.has(f.id)));
    const incoming = new Map<string, Fragment>();
    for (const put of puts) {
      const earlier = incoming.get(put.id);
      if (earlier) Object.assign(earlier, put);
      else incoming.set(put.id, put);
    }
    for (const f of list) {
      const put = incoming.get(f.id);
      if (!put) continue;
      Object.assign(f, put);
      incoming.delete(f.id);
    }
    for (const put of incoming.values()) list.push(put);
    list.sort(byCapturedAt);
  }
  const colls = delta.colls ?? {};
  if (colls.topics) refill(store.topics, listOf(colls.topics));
  if (colls.folders) refill(store.folders, listOf(colls.folders));
  if (colls.entities) refill(store.entities, listOf(colls.entities));
  if (colls.memos) refill(store.memos, listOf(colls.memos));
  if (colls.digests) mergeFields(store.digest, listOf(colls.digests)[0]);
  if (colls.insights) applyInsights(colls.insights);
  if (colls.usage) mergeFields(store.usage, colls.usage);
  if (colls.settings) applySettings(colls.settings);
  setRevision(delta.rev);
  dispatchPageEvent(PageEvent.hydrated);
}

// ---- the two ways to sync, each single-flight ---------------------------

function singleFlight(run: () => Promise<SyncResult>): () => Promise<SyncResult> {
  let pending: Promise<SyncResult> | null = null;
  return () => {
    pending ??= run().finally(() => {
      pending = null;
    });
    return pending;
  };
}

export const deltaSync = singleFlight(async () => {
  if (!storedToken()) return NOT_SIGNED_IN;
  let delta: DeltaResponse;
  try {
    delta = await fetchDelta(revisionFor());
  } catch (error) {
    if (error instanceof ServiceError && error.status === 404) return fullRefresh();
    return failed(error);
  }
  applyDelta(delta ?? {});
  scheduleSnapshotSave();
  recordSyncState();
  return { ok: true, live: true };
});

export const fullRefresh = singleFlight(async () => {
  if (!storedToken()) return NOT_SIGNED_IN;
  let answers;
  try {
    answers = await Promise.all([
      fetchFragments(),
      fetchTopics(),
      fetchFolders(),
      fetchEntities(),
      fetchDigests(),
      fetchInsights(),
      fetchUsage(),
      fetchMemos(),
    ]);
  } catch (error) {
    return failed(error);
  }
  const [fragments, topics, folders, entities, digests, insights, usage, memos] = answers;
  refill(store.fragments, listOf(fragments));
  refill(store.topics, listOf(topics));
  refill(store.folders, listOf(folders));
  refill(store.entities, listOf(entities));
  mergeFields(store.digest, listOf(digests)[0]);
  applyInsights(insights);
  mergeFields(store.usage, usage);
  refill(store.memos, listOf(memos));
  dispatchPageEvent(PageEvent.hydrated);
  // Kept apart from the answers above: the next delta sync brings them too.
  fetchSettings().then(applySettings, () => {});

  await Promise.all(
    store.entities.slice(0, HISTORY_COUNT).map((entity) =>
      fetchEntityHistory(entity.id).then(
        (history: EntityHistory) => {
          store.entityHistories.set(entity.id, history);
        },
        () => {},
      ),
    ),
  );
  scheduleSnapshotSave();
  recordSyncState();
  return { ok: true, live: true };
});

// ---- scheduler ----------------------------------------------------------

export const BACKOFF_MS = [5000, 15000, 45000, 120000, 300000];
const ONLINE_QUIET_MS = 300000;
/** How old the last live pass may be when the main window comes back to the front. */
export const STALE_AFTER_MS = 30000;

export class SyncScheduler {
  active = false;
  running = false;
  rerun = false;
  attempt = 0;
  lastLiveAt = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly sync: () => Promise<SyncResult> = deltaSync,
    private readonly signOutAndReload: () => void = expireSignIn,
  ) {}

  async runPass(): Promise<void> {
    if (this.running) {
      this.rerun = true;
      return;
    }
    this.running = true;
    this.cancelTimer();
    try {
      const result = await this.sync();
      if (!this.active) return;
      if (result.live) {
        this.active = false;
        this.attempt = 0;
        this.lastLiveAt = Date.now();
      } else if (result.authExpired) {
        this.signOutAndReload();
      } else {
        const delay = BACKOFF_MS[Math.min(this.attempt, BACKOFF_MS.length - 1)];
        this.attempt++;
        this.timer = setTimeout(() => void this.runPass(), delay);
      }
    } finally {
      this.running = false;
      if (this.rerun) {
        this.rerun = false;
        void this.runPass();
      }
    }
  }

  start(delayMs = 0): void {
    if (this.active) return;
    this.active = true;
    this.attempt = 0;
    if (delayMs > 0) this.timer = setTimeout(() => void this.runPass(), delayMs);
    else void this.runPass();
  }

  syncNow(): void {
    this.cancelTimer();
    if (this.active) {
      this.attempt = 0;
      void this.runPass();
    } else {
      this.start(0);
    }
  }

  /**
   * The window notifications that ask for a sync; returns their removal.
   * Only the main window syncs when it comes back to the front: the capture
   * window shows nothing of the collection.
   */
  installTriggers(kind: "main" | "capture"): () => void {
    const online = () => {
      if (this.active || Date.now() - this.lastLiveAt > ONLINE_QUIET_MS) this.syncNow();
    };
    const stale = () => Date.now() - this.lastLiveAt > STALE_AFTER_MS;
    // Showing the main window brings a burst of focus and visibility events;
    // the pass the first one started answers the rest.
    const backInFront = (visible: boolean) => {
      if (this.running || !storedToken()) return;
      if ((visible && this.active) || stale()) this.syncNow();
    };
    const visibility = () => {
      if (document.visibilityState !== "visible") return;
      if (kind === "main") backInFront(true);
      else if (this.active) this.syncNow();
    };
    const focus = () => {
      if (kind === "main") backInFront(false);
    };
    window.addEventListener("online", online);
    window.addEventListener("focus", focus);
    document.addEventListener("visibilitychange", visibility);
    const offSyncNow = onPageEvent(PageEvent.syncNow, () => this.syncNow());
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("focus", focus);
      document.removeEventListener("visibilitychange", visibility);
      offSyncNow();
    };
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** An expired sign-in met by a pass: forget it locally and start over. */
function expireSignIn(): void {
  LocalStore.remove(Keys.token);
  LocalStore.remove(Keys.email);
  location.reload();
}

/** This page's scheduler. */
export const scheduler = new SyncScheduler();
