import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "./local-store";
import {
  DEEP_WAIT_MS,
  acceptAsk,
  createMemo,
  declineAsk,
  dismissAsk,
  getCurrentAsk,
  isWatching,
  mayShowAsk,
  resetWatch,
  startWatch,
  watchPass,
} from "./processing";
import type { Fragment, Reminder } from "./records";
import { SAVE_WAIT_MS, flushSnapshotSave, snapshotKey } from "./snapshot";
import { refill, store } from "./store";
import { subscribe, type SyncStatus } from "./sync-status";
import { fakeService, signIn, type FakeService } from "./testing/fake-service";
import { fragment } from "./testing/fixtures";

let svc: FakeService;
let statuses: SyncStatus[];
let off: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00.000Z"));
  store.clear();
  resetWatch();
  svc = fakeService();
  statuses = [];
  off = subscribe((s) => statuses.push(s));
  signIn();
});
afterEach(() => {
  flushSnapshotSave();
  off();
  resetWatch();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The service's view: which fragments are still pending, the full list, the reminders. */
function serve(state: { pending: Fragment[]; list: Fragment[]; reminders?: Reminder[] }) {
  svc.on("GET /api/fragments/pending", () => ({ body: { fragments: state.pending, reminders: state.reminders ?? [] } }));
  svc.on("GET /api/fragments", () => ({ body: state.list }));
  return state;
}

const listCalls = () => svc.to("GET /api/fragments").length;

describe("processing watch", () => {
  it("merges a finished fragment on the next tick and keeps looking for its deep reading for 25 s", async () => {
    const processing = fragment("f1", { state: "processing", summary: undefined });
    refill(store.fragments, [processing]);
    const state = serve({ pending: [processing], list: [processing] });
    startWatch();
    await vi.advanceTimersByTimeAsync(3000);
    expect(listCalls()).toBe(0);

    state.pending = [];
    state.list = [fragment("f1", { state: "ready", summary: "整理好了" })];
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.fragments[0]).toBe(processing);
    expect(processing).toMatchObject({ state: "ready", summary: "整理好了" });
    expect(statuses.at(-1)).toMatchObject({ kind: "ok" });
    expect(listCalls()).toBe(1);

    // One list request per tick while the deep wait lasts, then the watch stops.
    await vi.advanceTimersByTimeAsync(DEEP_WAIT_MS + 3000);
    const duringWait = listCalls();
    expect(duringWait).toBeGreaterThanOrEqual(8);
    expect(duringWait).toBeLessThanOrEqual(10);
    expect(isWatching()).toBe(false);
    await vi.advanceTimersByTimeAsync(30000);
    expect(listCalls()).toBe(duringWait);
  });

  it("writes a merge to the snapshot without waiting for the next sync", async () => {
    const processing = fragment("f1", { state: "processing" });
    refill(store.fragments, [processing]);
    serve({ pending: [], list: [fragment("f1", { state: "ready", deep: { nature: "想法" } } as never)] });
    await watchPass();
    await vi.advanceTimersByTimeAsync(SAVE_WAIT_MS);
    const snap = LocalStore.getJson(snapshotKey()) as { fragments: Fragment[] };
    expect(snap.fragments).toEqual([expect.objectContaining({ id: "f1", state: "ready" })]);
  });

  it("a pass that merges nothing leaves the snapshot alone", async () => {
    const processing = fragment("f1", { state: "processing" });
    refill(store.fragments, [processing]);
    serve({ pending: [processing], list: [processing] });
    await watchPass();
    await vi.advanceTimersByTimeAsync(SAVE_WAIT_MS);
    expect(LocalStore.getJson(snapshotKey())).toBeUndefined();
  });

  it("ends the deep wait as soon as the deep reading arrives", async () => {
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    const state = serve({ pending: [], list: [fragment("f1", { state: "ready" })] });
    await watchPass();
    expect(isWatching()).toBe(true);
    state.list = [fragment("f1", { state: "ready", deep: { title: "深读", style: "温和" } })];
    await vi.advanceTimersByTimeAsync(3000);
    expect(store.fragments[0].deep).toMatchObject({ style: "温和" });
    await vi.advanceTimersByTimeAsync(3000);
    expect(isWatching()).toBe(false);
  });

  it.each([
    ["a rule-engine result gets no deep wait", { modelVersion: "rule-engine-v1" }],
    ["a result that already has its deep reading gets none", { deep: { title: "t" } }],
  ])("%s", async (_n, extra) => {
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    serve({ pending: [], list: [fragment("f1", { state: "ready", ...extra })] });
    await watchPass();
    expect(isWatching()).toBe(false);
  });

  it("a deleted fragment with an open deep wait ends that wait", async () => {
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    serve({ pending: [], list: [fragment("f1", { state: "ready" })] });
    await watchPass();
    expect(isWatching()).toBe(true);
    refill(store.fragments, []);
    await vi.advanceTimersByTimeAsync(3000);
    expect(isWatching()).toBe(false);
  });

  it("ignores placeholders and fragments the list still shows as processing", async () => {
    refill(store.fragments, [fragment("local-c1", { state: "processing" }), fragment("f1", { state: "processing" })]);
    serve({ pending: [], list: [fragment("f1", { state: "processing" })] });
    await watchPass();
    expect(store.fragments[1].state).toBe("processing");
    expect(isWatching()).toBe(true);
  });

  it.each([
    [401, false],
    [500, true],
  ])("a pending request failing with %i keeps watching: %s", async (status, watching) => {
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    svc.on("GET /api/fragments/pending", { status, body: {} });
    startWatch();
    await vi.advanceTimersByTimeAsync(3000);
    expect(isWatching()).toBe(watching);
  });

  it("a failing list request leaves the fragment watched", async () => {
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    svc.on("GET /api/fragments/pending", { body: { fragments: [] } });
    svc.on("GET /api/fragments", { status: 503, body: {} });
    await watchPass();
    expect(store.fragments[0].state).toBe("processing");
    expect(isWatching()).toBe(true);
  });

  it("stops without a token and never starts without one", async () => {
    LocalStore.remove(Keys.token);
    startWatch();
    expect(isWatching()).toBe(false);
    await watchPass();
    expect(svc.requests).toHaveLength(0);
  });
});

describe("memo asks", () => {
  const reminder = (fragmentId: string, extra: Partial<Reminder> = {}): Reminder => ({ fragmentId, at: "2026-03-05", what: "交报告", ...extra });

  it("of two eligible reminders the later one becomes the ask, and ok statuses carry it", async () => {
    refill(store.fragments, [fragment("f1"), fragment("f2")]);
    serve({ pending: [], list: [], reminders: [reminder("f1", { what: "前" }), reminder("f2", { what: "后" })] });
    await watchPass();
    expect(getCurrentAsk()).toEqual({ fragmentId: "f2", at: "2026-03-05", what: "后" });
    expect(statuses.at(-1)).toEqual({ kind: "ok", ask: getCurrentAsk() });
  });

  it.each([
    ["low confidence", [reminder("f1", { confidence: "low" })], [fragment("f1")]],
    ["memo suppressed by the deep reading", [reminder("f1")], [fragment("f1", { deep: { memoSuppressed: true } })]],
  ])("a reminder with %s never becomes an ask", async (_n, reminders, fragments) => {
    refill(store.fragments, fragments);
    serve({ pending: [], list: [], reminders });
    await watchPass();
    expect(getCurrentAsk()).toBeNull();
  });

  it.each([
    ["the reminder's text", { what: "买票" }, "内容", "买票"],
    ["the first 20 characters of the content", { what: undefined }, "一二三四五六七八九十一二三四五六七八九十多余", "一二三四五六七八九十一二三四五六七八九十"],
    ["a default", { what: "" }, "", "记下的事"],
  ])("an ask's text falls back to %s", async (_n, extra, content, what) => {
    refill(store.fragments, [fragment("f1", { content })]);
    serve({ pending: [], list: [], reminders: [reminder("f1", extra)] });
    await watchPass();
    expect(getCurrentAsk()?.what).toBe(what);
  });

  it("clears the ask when its reminder drops out, and when its memo becomes suppressed", async () => {
    refill(store.fragments, [fragment("f1"), fragment("f2")]);
    const state = serve({ pending: [], list: [], reminders: [reminder("f1")] });
    await watchPass();
    expect(getCurrentAsk()?.fragmentId).toBe("f1");
    state.reminders = [];
    await watchPass();
    expect(getCurrentAsk()).toBeNull();

    state.reminders = [reminder("f2")];
    await watchPass();
    store.fragments[1].deep = { memoSuppressed: true };
    await watchPass();
    expect(getCurrentAsk()).toBeNull();
    store.fragments[1].deep = {};
    await watchPass();
    expect(getCurrentAsk()).toBeNull();
  });

  it("after 不用 the same fragment is not offered again, though its reminder stays", async () => {
    refill(store.fragments, [fragment("f1")]);
    serve({ pending: [], list: [], reminders: [reminder("f1")] });
    svc.on("POST /api/fragments/f1/corrections", { body: { fragment: fragment("f1") } });
    await watchPass();
    await declineAsk(getCurrentAsk()!);
    expect(svc.to("POST /api/fragments/f1/corrections")[0].body).toEqual({ field: "reminder-reject", note: "交报告" });
    await watchPass();
    expect(getCurrentAsk()).toBeNull();
  });

  it("挂起来 hangs the memo, appends it and confirms the reminder", async () => {
    refill(store.fragments, [fragment("f1")]);
    serve({ pending: [], list: [], reminders: [reminder("f1")] });
    svc.on("POST /api/memos", { body: { id: "m1", fragmentId: "f1", at: "2026-03-05", what: "交报告" } });
    svc.on("POST /api/fragments/f1/corrections", { status: 500, body: {} });
    await watchPass();
    const memo = await acceptAsk(getCurrentAsk()!);
    expect(memo?.id).toBe("m1");
    expect(store.memos.map((m) => m.id)).toEqual(["m1"]);
    expect(svc.to("POST /api/memos")[0].body).toEqual({ fragmentId: "f1", at: "2026-03-05", what: "交报告" });
    expect(svc.to("POST /api/fragments/f1/corrections")[0].body).toEqual({ field: "reminder-accept", note: "交报告" });
    expect(getCurrentAsk()).toBeNull();
  });

  it("dismissAsk publishes even when no ask is current", () => {
    dismissAsk();
    expect(statuses).toEqual([{ kind: "ok", ask: null }]);
  });

  it("a failed memo creation yields no memo and no error", async () => {
    svc.on("POST /api/memos", { status: 500, body: { error: "x" } });
    expect(await createMemo({ fragmentId: "f1", at: null, what: "x" })).toBeNull();
  });
});

describe("mayShowAsk", () => {
  it("allows three different asks a UTC day; the fourth is refused, showing the third again is not", () => {
    expect(["a", "b", "c"].map(mayShowAsk)).toEqual([true, true, true]);
    expect(mayShowAsk("d")).toBe(false);
    expect(mayShowAsk("c")).toBe(true);
    expect(LocalStore.getJson(Keys.memoAsks)).toEqual({ date: "2026-03-01", n: 3, lastId: "c" });
  });

  it("starts over on the next UTC day", () => {
    ["a", "b", "c"].forEach(mayShowAsk);
    vi.setSystemTime(new Date("2026-03-02T00:00:01.000Z"));
    expect(mayShowAsk("d")).toBe(true);
    expect(LocalStore.getJson(Keys.memoAsks)).toEqual({ date: "2026-03-02", n: 1, lastId: "d" });
  });

  it("reads a broken record as none", () => {
    LocalStore.set(Keys.memoAsks, "{broken");
    expect(mayShowAsk("a")).toBe(true);
  });
});
