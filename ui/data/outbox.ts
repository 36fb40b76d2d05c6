// The outbox: every capture is queued in local storage and shown as a
// placeholder before anything is sent, then sent oldest first. Nothing that
// was captured is dropped until the service has it.

import { makeClientId } from "./client-id";
import { readHandovers, removeHandover } from "./handover";
import { forgetJournaled, readJournal } from "./journal";
import { Keys, LocalStore } from "./local-store";
import { requestSync } from "./page-events";
import { startWatch } from "./processing";
import { PLACEHOLDER_PREFIX, isPlaceholderId, type Fragment, type OutboxEntry } from "./records";
import { accountIdentifier, deleteFragment, sendCapture, storedToken } from "./service";
import { dropSnapshots, snapshotKey } from "./snapshot";
import { store } from "./store";
import { publish, setUnsavedSource } from "./sync-status";

// ---- storage ------------------------------------------------------------

/**
 * Captures whose entry the local store refused (it is full). They are sent
 * and shown like any other and written out with the next write that succeeds.
 */
const memoryOnly = new Map<string, OutboxEntry>();

setUnsavedSource(() => memoryOnly.size);

function validEntry(value: unknown): value is OutboxEntry {
  const e = value as OutboxEntry | null;
  return !!e && typeof e === "object" && typeof e.clientId === "string" && typeof e.content === "string";
}

/** The queued captures in creation order, read afresh every time. */
export function readOutbox(): OutboxEntry[] {
  const raw = LocalStore.getJson(Keys.outbox);
  const list = Array.isArray(raw) ? raw.filter(validEntry) : [];
  if (memoryOnly.size) {
    const stored = new Set(list.map((e) => e.clientId));
    for (const entry of memoryOnly.values()) if (!stored.has(entry.clientId)) list.push(entry);
  }
  return list;
}

function writeOutbox(list: OutboxEntry[]): boolean {
  if (LocalStore.setJson(Keys.outbox, list)) {
    memoryOnly.clear();
    return true;
  }
  for (const id of [...memoryOnly.keys()]) {
    const current = list.find((e) => e.clientId === id);
    if (current) memoryOnly.set(id, current);
    else memoryOnly.delete(id);
  }
  return false;
}

/** Writes the list, making room by dropping snapshots (others' first) when the store is full. */
function writeWithRoom(list: OutboxEntry[]): boolean {
  if (writeOutbox(list)) return true;
  dropSnapshots(snapshotKey());
  if (writeOutbox(list)) return true;
  dropSnapshots();
  return writeOutbox(list);
}

function updateEntry(clientId: string, change: (entry: OutboxEntry) => OutboxEntry | null): void {
  const list: OutboxEntry[] = [];
  for (const entry of readOutbox()) {
    if (entry.clientId !== clientId) list.push(entry);
    else {
      const next = change(entry);
      if (next) list.push(next);
    }
  }
  writeOutbox(list);
}

/** Tries again to store captures that are only held in memory. */
export function persistPending(): boolean {
  return memoryOnly.size === 0 || writeWithRoom(readOutbox());
}

/** Captures of the signed-in account that the service does not have yet, refused ones included. */
export function unsentTotal(): number {
  const identifier = accountIdentifier();
  return readOutbox().filter((e) => belongsToAccount(e, identifier)).length;
}

export function unsavedCount(): number {
  return memoryOnly.size;
}

/** Shown while captures are held only in memory. */
export function unsavedNotice(n: number): string {
  return `${n} 条记录还没存到本机：存储空间已满，请先别关闭程序`;
}

// ---- entries and placeholders -------------------------------------------

function belongsToAccount(entry: OutboxEntry, identifier = accountIdentifier()): boolean {
  return !entry.email || entry.email === identifier;
}

function sendable(identifier = accountIdentifier()): OutboxEntry[] {
  return readOutbox().filter((e) => belongsToAccount(e, identifier) && !e.rejected);
}

export function placeholderId(clientId: string): string {
  return PLACEHOLDER_PREFIX + clientId;
}

export function placeholderFor(entry: OutboxEntry): Fragment {
  const media = entry.mediaIds ?? [];
  const placeholder: Fragment = {
    id: placeholderId(entry.clientId),
    clientId: entry.clientId,
    content: entry.content,
    contentHash: "h-" + entry.clientId,
    mediaType: media.length ? "image" : "text",
    capturedAt: entry.capturedAt,
    ingestedAt: entry.capturedAt,
    channel: entry.channel ?? "hotkey",
    isTruncated: false,
    state: "processing",
    tags: [],
    entityRefs: [],
    aiGenerated: false,
    processLocation: "cloud",
  };
  if (media.length) placeholder.attachments = media.map((id) => ({ id, kind: "image", url: null }));
  if (entry.sourceApp) placeholder.sourceApp = entry.sourceApp;
  return placeholder;
}

/** Client id → the fragment the service returned; keeps it on screen until a sync brings it. */
const accepted = new Map<string, Fragment>();

export type Badge = "waiting" | "rejected" | "unsaved" | null;

/** The badge of a card: only placeholders of queued captures carry one. */
export function badgeState(fragmentId: string): Badge {
  if (!isPlaceholderId(fragmentId)) return null;
  const clientId = fragmentId.slice(PLACEHOLDER_PREFIX.length);
  const entry = readOutbox().find((e) => e.clientId === clientId);
  if (entry?.rejected) return "rejected";
  return memoryOnly.has(clientId) ? "unsaved" : "waiting";
}

// ---- queueing -----------------------------------------------------------

export interface CaptureOptions {
  /** Made by the sender (the capture window); a capture already known by it is not queued again. */
  clientId?: string;
  capturedAt?: string;
  /** The account the capture was made under, when the sender knows it. */
  email?: string;
  /** Not by the capture window: "clipboard", with the program it was copied from when known. */
  channel?: string;
  sourceApp?: string;
}

function knownClientId(clientId: string): boolean {
  return (
    accepted.has(clientId) ||
    readOutbox().some((e) => e.clientId === clientId) ||
    store.fragments.some((f) => f.clientId === clientId)
  );
}

function queueCapture(text: string, mediaIds: string[] = [], options: CaptureOptions = {}): string | null {
  const content = text.trim();
  if (!content && mediaIds.length === 0) return null;
  if (options.clientId && knownClientId(options.clientId)) return null;
  const entry: OutboxEntry = {
    clientId: options.clientId || makeClientId(),
    content,
    capturedAt: options.capturedAt ?? new Date().toISOString(),
    email: options.email ?? accountIdentifier(),
    tries: 0,
  };
  if (mediaIds.length) entry.mediaIds = mediaIds.slice();
  if (options.channel) entry.channel = options.channel;
  if (options.sourceApp) entry.sourceApp = options.sourceApp;
  const list = readOutbox();
  list.push(entry);
  if (!writeWithRoom(list)) memoryOnly.set(entry.clientId, entry);
  store.fragments.unshift(placeholderFor(entry));
  publish({ kind: "ok" });
  return entry.clientId;
}

/** Queues a capture and starts sending; returns its client id, or null when nothing was queued. */
export function createCapture(text: string, mediaIds: string[] = [], options: CaptureOptions = {}): string | null {
  const clientId = queueCapture(text, mediaIds, options);
  if (clientId) void flushOutbox();
  return clientId;
}

export interface CapturePayload {
  text: string;
  mediaIds: string[];
  clientId?: string;
}

/** A capture as it arrives by event: a string is the text, else {text, mediaIds, clientId}. */
export function capturePayload(payload: unknown): CapturePayload {
  if (typeof payload === "string") return { text: payload, mediaIds: [] };
  const p = (payload && typeof payload === "object" ? payload : {}) as Record<string, unknown>;
  return {
    text: p.text === undefined || p.text === null ? "" : String(p.text),
    mediaIds: Array.isArray(p.mediaIds) ? p.mediaIds.map(String) : [],
    clientId: typeof p.clientId === "string" && p.clientId ? p.clientId : undefined,
  };
}

/** Queues a capture that arrived by event and clears its hand-over once it is safely stored. */
export function queueCaptureEvent(payload: unknown): string | null {
  const capture = capturePayload(payload);
  const queued = createCapture(capture.text, capture.mediaIds, { clientId: capture.clientId });
  if (capture.clientId && !memoryOnly.has(capture.clientId)) removeHandover(capture.clientId);
  return queued;
}

/** Queues captures the capture window handed over but nobody picked up. */
export function queueLeftHandovers(): void {
  for (const h of readHandovers()) {
    queueCapture(h.text, h.mediaIds, { clientId: h.clientId, capturedAt: h.createdAt, email: h.email });
    if (!memoryOnly.has(h.clientId)) removeHandover(h.clientId);
  }
}

/** Whether the service is known to have the capture with this client id. */
function served(clientId: string): boolean {
  return accepted.has(clientId) || store.fragments.some((f) => f.clientId === clientId && !isPlaceholderId(String(f.id)));
}

/**
 * Queues what the host's journal still holds (captures the program took before it last
 * stopped, whose hand-over may not have reached the disk), then sends. Those the service
 * already has are forgotten.
 */
export async function queueJournaled(): Promise<void> {
  const journaled = await readJournal();
  if (journaled.length === 0) return;
  const done: string[] = [];
  for (const c of journaled) {
    if (served(c.clientId)) done.push(c.clientId);
    else queueCapture(c.text, c.mediaIds, { clientId: c.clientId, capturedAt: c.createdAt, email: c.email });
  }
  forgetJournaled(done);
  await flushOutbox();
}

// ---- sending ------------------------------------------------------------

let flushing: Promise<void> | null = null;
let rerunFlush = false;

function acceptInto(entry: OutboxEntry, fragment: Fragment): void {
  updateEntry(entry.clientId, () => null);
  accepted.set(entry.clientId, fragment);
  forgetJournaled([entry.clientId]);
  const list = store.fragments;
  const at = list.findIndex((f) => f.id === placeholderId(entry.clientId));
  const existing = list.find((f) => f.id === fragment.id);
  if (existing) {
    // A sync brought it first: one card, with the newest fields.
    Object.assign(existing, fragment);
    if (at >= 0) list.splice(at, 1);
  } else if (at >= 0) {
    list[at] = fragment;
  } else {
    list.unshift(fragment);
  }
  if (fragment.state === "processing") startWatch();
}

/** One pass over the queue; `failed` when it stopped at an auth or network failure. */
async function flushPass(): Promise<{ sent: boolean; failed: boolean }> {
  let sent = false;
  const identifier = accountIdentifier();
  const waiting = sendable(identifier);
  if (waiting.length === 0) return { sent, failed: false };
  if (!storedToken()) {
    publish({ kind: "no-auth", pending: waiting.length });
    return { sent, failed: false };
  }
  for (const candidate of waiting) {
    // Re-read: the entry may have been deleted or refused meanwhile.
    const entry = readOutbox().find((e) => e.clientId === candidate.clientId);
    if (!entry || entry.rejected || !belongsToAccount(entry, identifier)) continue;
    const result = await sendCapture(entry);
    if (result.ok && deletedLocally.has(entry.clientId)) {
      // Deleted from its placeholder while the send was on its way: delete it there too.
      deleteStored(result.fragment.id);
      continue;
    }
    if (result.ok) {
      sent = true;
      acceptInto(entry, result.fragment);
      publish({ kind: "ok" });
      continue;
    }
    if (result.reason === "deleted") {
      dropEntry(entry.clientId);
      continue;
    }
    updateEntry(entry.clientId, (e) => ({
      ...e,
      tries: (typeof e.tries === "number" ? e.tries : 0) + 1,
      lastError: result.error,
      ...(result.reason === "rejected" ? { rejected: result.error } : {}),
    }));
    if (result.reason === "rejected") {
      publish({ kind: "ok" });
      continue;
    }
    const pending = sendable(identifier).length;
    publish({ kind: result.reason === "auth" ? "no-auth" : "sync-fail", pending });
    return { sent, failed: true };
  }
  return { sent, failed: false };
}

/**
 * Sends the queue in order. A call during a flush makes it run one more pass,
 * unless the flush stops at a failure (the next trigger starts over).
 */
export function flushOutbox(): Promise<void> {
  if (flushing) {
    rerunFlush = true;
    return flushing;
  }
  flushing = (async () => {
    let sentAny = false;
    try {
      queueLeftHandovers();
      persistPending();
      for (;;) {
        rerunFlush = false;
        const { sent, failed } = await flushPass();
        sentAny ||= sent;
        if (failed || !rerunFlush) break;
      }
    } finally {
      rerunFlush = false;
      flushing = null;
      if (sentAny) requestSync();
    }
  })();
  return flushing;
}

export function retryRejected(): Promise<void> {
  const list = readOutbox();
  if (list.some((e) => e.rejected)) {
    writeOutbox(
      list.map((e) => {
        if (!e.rejected) return e;
        const { rejected: _, ...rest } = e;
        return rest as OutboxEntry;
      }),
    );
  }
  return flushOutbox();
}

/**
 * Client ids of captures the user deleted from their placeholder. A send
 * already under way, or one whose answer was lost, may still have stored it;
 * when the service's record turns up it is deleted there as well.
 */
const deletedLocally = new Set<string>();

function deleteStored(fragmentId: string): void {
  deleteFragment(fragmentId).catch(() => requestSync());
}

/** Forgets a queued capture and its placeholder. */
function dropEntry(clientId: string): void {
  updateEntry(clientId, () => null);
  forgetJournaled([clientId]);
  const at = store.fragments.findIndex((f) => f.id === placeholderId(clientId));
  if (at >= 0) store.fragments.splice(at, 1);
  publish({ kind: "ok" });
}

/** Deletes a queued capture by its placeholder id; false for a stored fragment (delete it on the service). */
export function deleteLocal(fragmentId: string): boolean {
  if (!isPlaceholderId(fragmentId)) return false;
  const clientId = fragmentId.slice(PLACEHOLDER_PREFIX.length);
  deletedLocally.add(clientId);
  dropEntry(clientId);
  return true;
}

/** Matches queued and accepted captures against what the store now holds. */
export function reconcileOutbox(): void {
  const list = store.fragments;
  let changed = false;
  const identifier = accountIdentifier();
  const entries = readOutbox();
  // Only the captures this page still follows are looked for in the store:
  // with none (the usual case) the store is not read at all.
  const followed = new Set<string>([...accepted.keys(), ...deletedLocally]);
  for (const e of entries) if (belongsToAccount(e, identifier)) followed.add(e.clientId);
  const known = new Set<string>();
  for (let i = followed.size ? list.length - 1 : -1; i >= 0; i--) {
    const f = list[i];
    if (!f.clientId || !followed.has(f.clientId) || isPlaceholderId(String(f.id))) continue;
    if (deletedLocally.has(f.clientId)) {
      list.splice(i, 1);
      deleteStored(f.id);
      changed = true;
    } else {
      known.add(f.clientId);
    }
  }

  for (const [clientId, fragment] of accepted) {
    if (known.has(clientId)) accepted.delete(clientId);
    else if (!list.some((f) => f.id === fragment.id)) {
      list.unshift(fragment);
      changed = true;
    }
  }

  const onService = entries.filter((e) => belongsToAccount(e, identifier) && known.has(e.clientId));
  if (onService.length) {
    const gone = new Set(onService.map((e) => e.clientId));
    writeOutbox(entries.filter((e) => !gone.has(e.clientId)));
    forgetJournaled([...gone]);
  }
  const live = new Set<string>();
  for (const entry of readOutbox()) {
    if (!belongsToAccount(entry, identifier)) continue;
    live.add(placeholderId(entry.clientId));
    if (!list.some((f) => f.id === placeholderId(entry.clientId))) {
      list.unshift(placeholderFor(entry));
      changed = true;
    }
  }
  for (let i = list.length - 1; i >= 0; i--) {
    if (isPlaceholderId(String(list[i].id)) && !live.has(list[i].id)) {
      list.splice(i, 1);
      changed = true;
    }
  }
  if (changed) publish({ kind: "ok" });
}

/** Forgets the in-memory state, as a reload would (tests). */
export function resetOutboxMemory(): void {
  accepted.clear();
  deletedLocally.clear();
  memoryOnly.clear();
  flushing = null;
  rerunFlush = false;
}
