// Following fragments the service is still organising, and the memo asks
// drawn from its reminder suggestions.

import { Keys, LocalStore } from "./local-store";
import { isPlaceholderId, memoSuppressed, type Fragment, type Memo, type MemoAsk, type Reminder } from "./records";
import {
  ServiceError,
  correctFragment,
  deleteMemoRequest,
  fetchFragments,
  fetchPending,
  postMemo,
  storedToken,
} from "./service";
import { scheduleSnapshotSave } from "./snapshot";
import { listOf, store } from "./store";
import { publish, setAskSource } from "./sync-status";

export const POLL_MS = 3000;
export const DEEP_WAIT_MS = 25000;
export const DAILY_ASK_LIMIT = 3;
const RULE_ENGINE = "rule-engine-v1";

let timer: ReturnType<typeof setInterval> | null = null;
let currentAsk: MemoAsk | null = null;
const suppressed = new Set<string>();
const deepWaits = new Map<string, number>();

setAskSource(() => currentAsk);

export function getCurrentAsk(): MemoAsk | null {
  return currentAsk;
}

export function isWatching(): boolean {
  return timer !== null;
}

export function startWatch(): void {
  if (timer === null && storedToken()) timer = setInterval(() => void watchPass(), POLL_MS);
}

export function stopWatch(): void {
  if (timer !== null) clearInterval(timer);
  timer = null;
}

/** Forgets the asks, suppressions and deep waits, as a reload would (tests). */
export function resetWatch(): void {
  stopWatch();
  currentAsk = null;
  suppressed.clear();
  deepWaits.clear();
}

function isWatched(f: Fragment): boolean {
  return f.state === "processing" && !isPlaceholderId(String(f.id));
}

/** One list request per pass, however many merges want it. */
function onceFetched(): () => Promise<Fragment[]> {
  let list: Promise<Fragment[]> | null = null;
  return () => (list ??= fetchFragments());
}

async function mergeFinished(ids: string[], list: () => Promise<Fragment[]>): Promise<boolean> {
  let answer: Fragment[];
  try {
    answer = await list();
  } catch {
    return false;
  }
  const answered = new Map(listOf<Fragment>(answer).map((f) => [f?.id, f]));
  let changed = false;
  for (const id of ids) {
    const stored = store.fragmentById(id);
    const got = answered.get(id);
    if (!stored || !got || got.state === "processing") continue;
    const before = JSON.stringify(stored);
    Object.assign(stored, got);
    if (JSON.stringify(stored) !== before) changed = true;
    if (!got.deep && got.modelVersion !== RULE_ENGINE && !deepWaits.has(id)) {
      deepWaits.set(id, Date.now() + DEEP_WAIT_MS);
    }
  }
  return changed;
}

function askText(reminder: Reminder): string {
  if (reminder.what) return reminder.what;
  const content = store.fragmentById(reminder.fragmentId)?.content;
  return content ? Array.from(content).slice(0, 20).join("") : "记下的事";
}

function chooseAsk(reminders: Reminder[]): boolean {
  if (currentAsk) return false;
  const eligible = reminders.filter((r) => {
    const f = store.fragmentById(r.fragmentId);
    return r.confidence !== "low" && !suppressed.has(r.fragmentId) && !(f && memoSuppressed(f));
  });
  const chosen = eligible[eligible.length - 1];
  if (!chosen) return false;
  currentAsk = { fragmentId: chosen.fragmentId, at: chosen.at, what: askText(chosen) };
  return true;
}

/** Keeps the current ask only while its reminder stands and its memo is not suppressed. */
function upkeepAsk(reminders: Reminder[]): boolean {
  if (!currentAsk) return false;
  const id = currentAsk.fragmentId;
  if (!reminders.some((r) => r.fragmentId === id)) {
    currentAsk = null;
    return true;
  }
  const f = store.fragmentById(id);
  if (f && memoSuppressed(f)) {
    suppressed.add(id);
    currentAsk = null;
    return true;
  }
  return false;
}

export async function watchPass(): Promise<void> {
  if (!storedToken()) {
    stopWatch();
    return;
  }
  const watched = store.fragments.filter(isWatched).map((f) => f.id);
  let answer;
  try {
    answer = await fetchPending();
  } catch (error) {
    if (error instanceof ServiceError && error.status === 401) stopWatch();
    return;
  }
  const list = onceFetched();
  let changed = false;
  let merged = false;

  const stillPending = new Set(listOf<Fragment>(answer?.fragments).map((f) => f?.id));
  const finished = watched.filter((id) => !stillPending.has(id));
  if (finished.length && (await mergeFinished(finished, list))) merged = true;

  const reminders = listOf<Reminder>(answer?.reminders).filter((r) => r && typeof r.fragmentId === "string");
  if (upkeepAsk(reminders)) changed = true;
  if (chooseAsk(reminders)) changed = true;

  const now = Date.now();
  for (const [id, deadline] of deepWaits) {
    const f = store.fragmentById(id);
    if (now > deadline || !f || f.deep) deepWaits.delete(id);
  }
  if (deepWaits.size && (await mergeFinished([...deepWaits.keys()], list))) merged = true;

  // Merged records reach the snapshot now, not at the next sync, so a reload shows them as they are.
  if (merged) scheduleSnapshotSave();
  if (changed || merged) publish({ kind: "ok" });
  if (store.fragments.some(isWatched) || deepWaits.size) startWatch();
  else stopWatch();
}

// ---- asks ---------------------------------------------------------------

export function dismissAsk(): void {
  if (currentAsk) {
    suppressed.add(currentAsk.fragmentId);
    currentAsk = null;
  }
  publish({ kind: "ok" });
}

interface DailyAsks {
  date: string;
  n: number;
  lastId?: string;
}

function readDailyAsks(): DailyAsks {
  const value = LocalStore.getJson(Keys.memoAsks) as Partial<DailyAsks> | undefined;
  if (!value || typeof value !== "object") return { date: "", n: 0 };
  return {
    date: typeof value.date === "string" ? value.date : "",
    n: typeof value.n === "number" ? value.n : 0,
    lastId: typeof value.lastId === "string" ? value.lastId : undefined,
  };
}

/** Whether the view may show this ask now; at most three different asks per UTC day. */
export function mayShowAsk(fragmentId: string): boolean {
  const today = new Date().toISOString().slice(0, 10);
  let record = readDailyAsks();
  if (record.date !== today) record = { date: today, n: 0 };
  if (record.lastId === fragmentId) return true;
  if (record.n >= DAILY_ASK_LIMIT) return false;
  LocalStore.setJson(Keys.memoAsks, { date: today, n: record.n + 1, lastId: fragmentId });
  return true;
}

// ---- memos --------------------------------------------------------------

/** The new memo, or null on any failure (no message). */
export async function createMemo(memo: { fragmentId?: string; at: string | null; what: string }): Promise<Memo | null> {
  try {
    const created = await postMemo(memo);
    return created && typeof created === "object" ? created : null;
  } catch {
    return null;
  }
}

export async function deleteMemo(id: string): Promise<void> {
  await deleteMemoRequest(id).catch(() => {});
}

/** "挂起来": hang a memo on the ask's fragment and tell the service the reminder was right. */
export async function acceptAsk(ask: MemoAsk): Promise<Memo | null> {
  dismissAsk();
  const memo = await createMemo({ fragmentId: ask.fragmentId, at: ask.at ?? null, what: ask.what });
  if (memo) store.memos.push(memo);
  await correctFragment(ask.fragmentId, { field: "reminder-accept", note: ask.what }).catch(() => {});
  return memo;
}

/** "不用": never offer it again this session and tell the service. */
export async function declineAsk(ask: MemoAsk): Promise<void> {
  dismissAsk();
  await correctFragment(ask.fragmentId, { field: "reminder-reject", note: ask.what }).catch(() => {});
}
