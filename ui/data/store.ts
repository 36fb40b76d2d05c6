// The page's in-memory working copy of the signed-in user's data.
//
// Collections are created once and live as long as the page: lists are
// refilled in place and the digest and usage records are merged field by
// field, so a view that took a reference earlier always sees current data.

import { BUILT_AT } from "./config";
import { stampOf } from "./build-stamp";
import { DEFAULT_CAPTURE_SWITCHES } from "./capture-settings";
import type {
  AccountSettings,
  Digest,
  Entity,
  EntityHistory,
  Folder,
  Fragment,
  Insight,
  Memo,
  Topic,
  Usage,
} from "./records";

export const APP_VERSION = "0.6.14";

/** When this page was built, compared with the service's own build time. */
export const BUILD_STAMP = BUILT_AT && !Number.isNaN(Date.parse(BUILT_AT)) ? stampOf(new Date(BUILT_AT)) : "2026-11-14 20:57";

export function emptyDigest(): Digest {
  return {
    id: "",
    periodStart: "",
    periodEnd: "",
    statsSummary: { total: 0, byCategory: {}, freshCount: 0 },
    moodCoord: { v: 0.5, a: 0.5, confidence: 0 },
    unsubscribeActionId: "",
    entries: [],
  };
}

export function defaultSettings(): AccountSettings {
  return { ...DEFAULT_CAPTURE_SWITCHES, deliveryTime: "周一 08:00", moodCover: true, weeklyDigest: true, utcOffset: 480 };
}

export function emptyUsage(): Usage {
  return { period: "", byTask: [], limit: 1, throttled: false, lastBatchLog: "" };
}

/** Swaps a list's contents in place; the list object itself stays. */
export function refill<T>(list: T[], items: readonly T[]): void {
  list.length = 0;
  for (const item of items) list.push(item);
}

/** A list from an answer or a snapshot; anything that is not a list counts as empty. */
export function listOf<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

/** Copies the incoming object's fields over the target; missing fields keep their value. */
export function mergeFields<T extends object>(target: T, incoming: unknown): void {
  if (incoming && typeof incoming === "object" && !Array.isArray(incoming)) {
    Object.assign(target, incoming);
  }
}

export function byCapturedAt(a: Fragment, b: Fragment): number {
  const x = String(a.capturedAt ?? "");
  const y = String(b.capturedAt ?? "");
  return x < y ? -1 : x > y ? 1 : 0;
}

export class ClientStore {
  readonly fragments: Fragment[] = [];
  readonly topics: Topic[] = [];
  readonly folders: Folder[] = [];
  readonly entities: Entity[] = [];
  readonly entityHistories = new Map<string, EntityHistory>();
  readonly digest: Digest = emptyDigest();
  readonly insights: Insight[] = [];
  readonly memos: Memo[] = [];
  readonly usage: Usage = emptyUsage();
  readonly settings: AccountSettings = defaultSettings();

  fragmentById(id: string): Fragment | undefined {
    return this.fragments.find((f) => f.id === id);
  }

  /** Back to the state of a freshly loaded page (tests and sign-out use it). */
  clear(): void {
    for (const list of [this.fragments, this.topics, this.folders, this.entities, this.insights, this.memos]) {
      list.length = 0;
    }
    this.entityHistories.clear();
    for (const key of Object.keys(this.digest)) delete this.digest[key];
    Object.assign(this.digest, emptyDigest());
    for (const key of Object.keys(this.usage)) delete this.usage[key];
    Object.assign(this.usage, emptyUsage());
    Object.assign(this.settings, defaultSettings());
  }
}

/** The one store of this page. */
export const store = new ClientStore();

function contains(field: unknown, query: string): boolean {
  return typeof field === "string" && field.includes(query);
}

/**
 * The local text filter: fragments, in list order, whose content, one single
 * tag, summary, context description or source application contains the trimmed
 * query (exact, case-sensitive). A blank query finds nothing. A caller that
 * shows only the first hits passes `limit`, which ends the scan there.
 */
export function searchFragments(query: string, fragments: readonly Fragment[] = store.fragments, limit = Infinity): Fragment[] {
  const q = query.trim();
  const hits: Fragment[] = [];
  if (!q) return hits;
  for (const f of fragments) {
    if (hits.length >= limit) break;
    if (
      contains(f.content, q) ||
      (Array.isArray(f.tags) && f.tags.some((tag) => contains(tag, q))) ||
      contains(f.summary, q) ||
      contains(f.contextDesc, q) ||
      contains(f.sourceApp, q)
    )
      hits.push(f);
  }
  return hits;
}
