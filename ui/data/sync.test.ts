import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "./local-store";
import { flushSnapshotSave, revisionFor, setRevision, snapshotKey } from "./snapshot";
import { refill, store } from "./store";
import {
  BACKOFF_MS,
  STALE_AFTER_MS,
  SyncScheduler,
  applyDelta,
  deltaSync,
  fullRefresh,
  readSyncState,
  type SyncResult,
} from "./sync";
import { fakeService, never, signIn, type FakeService } from "./testing/fake-service";
import { fragment, ids } from "./testing/fixtures";

let svc: FakeService;
beforeEach(() => {
  store.clear();
  setRevision(0, "");
  svc = fakeService();
});
afterEach(() => {
  flushSnapshotSave();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function becomeVisible(state: DocumentVisibilityState) {
  vi.spyOn(document, "visibilityState", "get").mockReturnValue(state);
  document.dispatchEvent(new Event("visibilitychange"));
}

const at = (h: number) => `2026-03-01T${String(h).padStart(2, "0")}:00:00.000Z`;

function serveAllCollections() {
  svc
    .on("GET /api/fragments", { body: [fragment("f2", { capturedAt: at(9) }), fragment("f1", { capturedAt: at(8) })] })
    .on("GET /api/topics", { body: [{ id: "t1" }] })
    .on("GET /api/folders", { body: [{ id: "d1" }] })
    .on("GET /api/entities", { body: Array.from({ length: 10 }, (_, i) => ({ id: "e" + i })) })
    .on("GET /api/digests", { body: [{ id: "dg1", periodStart: "2026-02-23" }, { id: "old" }] })
    .on("GET /api/insights", { body: { enabled: true, items: [{ id: "i1" }] } })
    .on("GET /api/usage", { body: { period: "2026-03", throttled: true } })
    .on("GET /api/memos", { body: [{ id: "m1", what: "x" }] });
  for (let i = 0; i < 10; i++) {
    svc.on(`GET /api/entities/e${i}/history`, i === 3 ? { status: 500 } : { body: { generatedAt: "g" + i } });
  }
}

describe("applying a delta", () => {
  it("merges puts over existing fragments, removes dels, appends new ones and sorts by capturedAt", () => {
    const kept = fragment("a", { capturedAt: at(10), summary: "旧", custom: 1 });
    refill(store.fragments, [kept, fragment("gone", { capturedAt: at(1) }), fragment("local-c1", { capturedAt: at(5) })]);
    applyDelta({
      puts: [fragment("late", { capturedAt: at(12) }), { id: "a", summary: "新" } as never, fragment("early", { capturedAt: at(2) })],
      dels: ["gone"],
      rev: 8,
    });
    expect(ids(store.fragments)).toEqual(["early", "local-c1", "a", "late"]);
    expect(store.fragments[2]).toBe(kept);
    expect(kept).toMatchObject({ summary: "新", custom: 1 });
    expect(revisionFor()).toBe(8);
  });

  it("a fragment put twice in one answer is one record with both changes, also one the answer deletes", () => {
    const kept = fragment("a", { capturedAt: at(10), summary: "旧" });
    refill(store.fragments, [kept, fragment("b", { capturedAt: at(11) })]);
    applyDelta({
      puts: [{ id: "a", summary: "新" } as never, { id: "a", tags: ["x"] } as never, fragment("b", { capturedAt: at(3), summary: "回来" })],
      dels: ["b"],
      rev: 9,
    });
    expect(ids(store.fragments)).toEqual(["b", "a"]);
    expect(store.fragments[1]).toBe(kept);
    expect(kept).toMatchObject({ summary: "新", tags: ["x"] });
    expect(store.fragments[0]).toMatchObject({ summary: "回来" });
  });

  it("keeps the service's order on reset, even descending, and drops placeholders", () => {
    refill(store.fragments, [fragment("local-c1")]);
    applyDelta({ reset: true, puts: [fragment("b", { capturedAt: at(9) }), fragment("a", { capturedAt: at(3) })], rev: 2 });
    expect(ids(store.fragments)).toEqual(["b", "a"]);
  });

  it("touches only the collections present, merging digest and usage field by field", () => {
    refill(store.topics, [{ id: "t0" } as never]);
    refill(store.memos, [{ id: "m0" } as never]);
    store.digest.moodCoord = { v: 0.9, a: 0.9, confidence: 0.9 };
    applyDelta({
      colls: { folders: [{ id: "d1" } as never], digests: [{ id: "dg" } as never], insights: { items: [{ id: "i" } as never] }, usage: { limit: 50 } as never },
      rev: 3,
    });
    expect(ids(store.topics)).toEqual(["t0"]);
    expect(ids(store.memos)).toEqual(["m0"]);
    expect(ids(store.folders)).toEqual(["d1"]);
    expect(store.digest).toMatchObject({ id: "dg", moodCoord: { v: 0.9, a: 0.9, confidence: 0.9 } });
    expect(ids(store.insights)).toEqual(["i"]);
    expect(LocalStore.get(Keys.insights)).toBe("0");
    expect(store.usage).toMatchObject({ limit: 50, period: "" });
  });
});

describe("delta sync", () => {
  it("returns at once without a token", async () => {
    expect(await deltaSync()).toEqual({ ok: true, live: false });
    expect(svc.requests).toHaveLength(0);
  });

  it("asks from the account's revision, applies, saves the snapshot and records success", async () => {
    signIn();
    setRevision(5);
    svc.on("GET /api/sync", { body: { puts: [fragment("f1")], dels: [], rev: 6 } });
    const hydrated = vi.fn();
    window.addEventListener("qlet:hydrated", hydrated);
    expect(await deltaSync()).toEqual({ ok: true, live: true });
    window.removeEventListener("qlet:hydrated", hydrated);
    expect(svc.requests[0].path).toBe("/api/sync?since=5");
    expect(hydrated).toHaveBeenCalled();
    flushSnapshotSave();
    expect((LocalStore.getJson(snapshotKey()) as { rev: number }).rev).toBe(6);
    expect(readSyncState()).toMatchObject({ ok: true });
  });

  it("starts from revision 0 after switching accounts", async () => {
    signIn("t", "a@example.com");
    setRevision(5);
    signIn("t2", "b@example.com");
    svc.on("GET /api/sync", { body: { rev: 1 } });
    await deltaSync();
    expect(svc.requests[0].path).toBe("/api/sync?since=0");
  });

  it("is single-flight: a second call joins the pending one", async () => {
    signIn();
    let release!: () => void;
    svc.on("GET /api/sync", () => new Promise((r) => (release = () => r({ body: { rev: 1 } }))));
    const first = deltaSync();
    const second = deltaSync();
    await vi.waitFor(() => expect(release).toBeDefined());
    release();
    expect(await first).toBe(await second);
    expect(svc.to("GET /api/sync")).toHaveLength(1);
    svc.on("GET /api/sync", { body: { rev: 2 } });
    await deltaSync();
    expect(svc.to("GET /api/sync")).toHaveLength(2);
  });

  it("falls back to a full refresh on 404", async () => {
    signIn();
    serveAllCollections();
    expect(await deltaSync()).toEqual({ ok: true, live: true });
    expect(svc.to("GET /api/fragments")).toHaveLength(1);
    expect(ids(store.fragments)).toEqual(["f2", "f1"]);
  });

  it.each([
    [401, { error: "登录已过期" }, { ok: false, live: false, error: "登录已过期", authExpired: true }],
    [500, {}, { ok: false, live: false, error: "HTTP 500", authExpired: false }],
  ])("reports status %i and records the failure", async (status, body, expected) => {
    signIn();
    const states: unknown[] = [];
    const onState = (e: Event) => states.push((e as CustomEvent).detail);
    window.addEventListener("qlet:sync-state", onState);
    svc.on("GET /api/sync", { status, body });
    expect(await deltaSync()).toEqual(expected);
    window.removeEventListener("qlet:sync-state", onState);
    expect(readSyncState()).toMatchObject({ ok: false, error: expected.error });
    expect(states).toEqual([readSyncState()]);
  });
});

describe("full refresh", () => {
  it("replaces everything, fetches the first 8 histories best effort and saves with the held revision", async () => {
    signIn();
    setRevision(11);
    serveAllCollections();
    const topics = store.topics;
    expect(await fullRefresh()).toEqual({ ok: true, live: true });
    expect(store.topics).toBe(topics);
    expect(ids(store.topics)).toEqual(["t1"]);
    expect(store.digest.id).toBe("dg1");
    expect(store.usage).toMatchObject({ period: "2026-03", throttled: true, limit: 1 });
    expect(LocalStore.get(Keys.insights)).toBe("1");
    const historyCalls = svc.requests.filter((r) => r.path.endsWith("/history")).map((r) => r.path);
    expect(historyCalls).toHaveLength(8);
    expect([...store.entityHistories.keys()].sort()).toEqual(["e0", "e1", "e2", "e4", "e5", "e6", "e7"]);
    flushSnapshotSave();
    expect((LocalStore.getJson(snapshotKey()) as { rev: number }).rev).toBe(11);
    expect(revisionFor()).toBe(11);
  });

  it("applies nothing when one request times out", async () => {
    vi.useFakeTimers();
    signIn();
    serveAllCollections();
    svc.on("GET /api/usage", never);
    refill(store.fragments, [fragment("mine")]);
    const pending = fullRefresh();
    await vi.advanceTimersByTimeAsync(8000);
    expect(await pending).toEqual({ ok: false, live: false, error: "连接超时，请检查网络后重试", authExpired: false });
    expect(ids(store.fragments)).toEqual(["mine"]);
    expect(readSyncState()).toMatchObject({ ok: false, error: "连接超时，请检查网络后重试" });
  });

  it("returns at once without a token", async () => {
    expect(await fullRefresh()).toEqual({ ok: true, live: false });
    expect(svc.requests).toHaveLength(0);
  });
});

describe("SyncScheduler", () => {
  function scripted(results: SyncResult[]) {
    const sync = vi.fn(async () => results.shift() ?? { ok: false, live: false, error: "x" });
    const expire = vi.fn();
    return { sync, expire, scheduler: new SyncScheduler(sync, expire) };
  }
  const fail: SyncResult = { ok: false, live: false, error: "HTTP 500" };
  const live: SyncResult = { ok: true, live: true };

  beforeEach(() => vi.useFakeTimers());

  it("backs off 5, 15, 45, 120, 300 and again 300 seconds", async () => {
    const { sync, scheduler } = scripted([]);
    scheduler.start();
    await vi.advanceTimersByTimeAsync(0);
    const waits: number[] = [];
    for (let i = 0; i < 6; i++) {
      const before = sync.mock.calls.length;
      let waited = 0;
      while (sync.mock.calls.length === before) {
        await vi.advanceTimersByTimeAsync(1000);
        waited += 1000;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([5000, 15000, 45000, 120000, 300000, 300000]);
    expect(BACKOFF_MS).toEqual([5000, 15000, 45000, 120000, 300000]);
  });

  it("goes idle after a live pass and sends nothing until a trigger", async () => {
    const { sync, scheduler } = scripted([fail, live]);
    scheduler.start();
    await vi.advanceTimersByTimeAsync(5000);
    expect(sync).toHaveBeenCalledTimes(2);
    expect(scheduler.active).toBe(false);
    await vi.advanceTimersByTimeAsync(600000);
    expect(sync).toHaveBeenCalledTimes(2);
  });

  it("sync now cancels the back-off, resets the counter and syncs at once", async () => {
    const { sync, scheduler } = scripted([fail, fail, fail, fail]);
    scheduler.start();
    await vi.advanceTimersByTimeAsync(5000 + 15000);
    expect(sync).toHaveBeenCalledTimes(3);
    scheduler.syncNow();
    await vi.advanceTimersByTimeAsync(0);
    expect(sync).toHaveBeenCalledTimes(4);
    await vi.advanceTimersByTimeAsync(4999);
    expect(sync).toHaveBeenCalledTimes(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(sync).toHaveBeenCalledTimes(5);
  });

  it("three sync-now events during one pass cause exactly one more pass", async () => {
    let release!: (r: SyncResult) => void;
    const sync = vi.fn(() => new Promise<SyncResult>((r) => (release = r)));
    const scheduler = new SyncScheduler(sync, vi.fn());
    const off = scheduler.installTriggers("main");
    scheduler.start();
    for (let i = 0; i < 3; i++) window.dispatchEvent(new Event("qlet:sync-now"));
    release(fail);
    await vi.advanceTimersByTimeAsync(0);
    expect(sync).toHaveBeenCalledTimes(2);
    release(live);
    await vi.advanceTimersByTimeAsync(0);
    expect(sync).toHaveBeenCalledTimes(2);
    off();
  });

  it("signs out locally and reloads on an expired sign-in; snapshot and outbox stay", async () => {
    signIn();
    LocalStore.set(Keys.outbox, "[]");
    LocalStore.set(snapshotKey(), "{}");
    const reload = vi.fn();
    vi.stubGlobal("location", { ...location, reload });
    const scheduler = new SyncScheduler(async () => ({ ok: false, live: false, error: "x", authExpired: true }));
    scheduler.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(LocalStore.get(Keys.token)).toBeNull();
    expect(LocalStore.get(Keys.email)).toBeNull();
    expect(LocalStore.get(Keys.outbox)).toBe("[]");
    expect(LocalStore.get("qlet.cache.v1:a@example.com")).toBe("{}");
  });

  it("passes the 404 fallback's result through a pass", async () => {
    signIn();
    serveAllCollections();
    svc.on("GET /api/usage", { status: 503, body: { error: "维护中" } });
    const scheduler = new SyncScheduler();
    scheduler.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(scheduler.active).toBe(true);
    expect(scheduler.attempt).toBe(1);
    expect(readSyncState()).toMatchObject({ ok: false, error: "维护中" });
  });

  it("starting while active does nothing; a start delay waits", async () => {
    const { sync, scheduler } = scripted([fail]);
    scheduler.start(5000);
    scheduler.start();
    await vi.advanceTimersByTimeAsync(4999);
    expect(sync).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(sync).toHaveBeenCalledTimes(1);
  });

  describe("triggers", () => {
    it.each([
      [4, 0],
      [6, 1],
    ])("an online event %i minutes after a live pass, idle, syncs %i times", async (minutes, calls) => {
      const { sync, scheduler } = scripted([live]);
      const off = scheduler.installTriggers("main");
      scheduler.start();
      await vi.advanceTimersByTimeAsync(0);
      sync.mockClear();
      await vi.advanceTimersByTimeAsync(minutes * 60000);
      window.dispatchEvent(new Event("online"));
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(calls);
      off();
    });

    it("an online event before any live pass syncs", async () => {
      const { sync, scheduler } = scripted([]);
      const off = scheduler.installTriggers("main");
      window.dispatchEvent(new Event("online"));
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(1);
      off();
    });

    it.each([
      ["main", "idle", false, 0],
      ["main", "active", true, 1],
      ["capture", "idle", false, 0],
      ["capture", "active", true, 1],
    ] as const)("the %s window becoming visible while %s syncs %i times", async (kind, _n, active, calls) => {
      signIn();
      // A live pass just now, then (active) a failed one waiting for its retry.
      const { sync, scheduler } = scripted(active ? [live, fail] : [live]);
      const off = scheduler.installTriggers(kind);
      scheduler.start();
      await vi.advanceTimersByTimeAsync(0);
      if (active) scheduler.syncNow();
      await vi.advanceTimersByTimeAsync(0);
      expect(scheduler.active).toBe(active);
      sync.mockClear();
      becomeVisible("visible");
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(calls);
      off();
    });
  });

  describe("coming back to the front", () => {
    const focus = () => window.dispatchEvent(new Event("focus"));
    const shown = () => becomeVisible("visible");
    const hidden = () => becomeVisible("hidden");

    /** A signed-in scheduler of that window, idle since a live pass `agoMs` ago. */
    async function idleSince(kind: "main" | "capture", agoMs: number) {
      signIn();
      const { sync, scheduler } = scripted([live]);
      const off = scheduler.installTriggers(kind);
      scheduler.start();
      await vi.advanceTimersByTimeAsync(0);
      sync.mockClear();
      await vi.advanceTimersByTimeAsync(agoMs);
      return { sync, scheduler, off };
    }

    it.each([
      ["main", "focus", STALE_AFTER_MS + 1, 1, focus],
      ["main", "focus", STALE_AFTER_MS, 0, focus],
      ["main", "visible", STALE_AFTER_MS + 1, 1, shown],
      ["main", "visible", STALE_AFTER_MS, 0, shown],
      ["main", "hidden", 600000, 0, hidden],
      ["capture", "focus", 600000, 0, focus],
      ["capture", "visible", 600000, 0, shown],
    ] as const)("the %s window on %s, %i ms after a live pass, syncs %i times", async (kind, _e, ago, calls, fire) => {
      const { sync, off } = await idleSince(kind, ago);
      fire();
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(calls);
      off();
    });

    it("syncs before any live pass, and not while signed out", async () => {
      const { sync, scheduler } = scripted([live]);
      const off = scheduler.installTriggers("main");
      focus();
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).not.toHaveBeenCalled();
      expect(scheduler.active).toBe(false);
      signIn();
      focus();
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(1);
      off();
    });

    it("a burst of focus and visibility events makes one pass, and none once it is live", async () => {
      const { scheduler, off } = await idleSince("main", 60000);
      let release!: (r: SyncResult) => void;
      const slow = vi.fn(() => new Promise<SyncResult>((r) => (release = r)));
      (scheduler as unknown as { sync: () => Promise<SyncResult> }).sync = slow;
      focus();
      shown();
      focus();
      shown();
      await vi.advanceTimersByTimeAsync(0);
      expect(slow).toHaveBeenCalledTimes(1);
      release(live);
      await vi.advanceTimersByTimeAsync(0);
      expect(scheduler.active).toBe(false);
      shown();
      focus();
      await vi.advanceTimersByTimeAsync(0);
      expect(slow).toHaveBeenCalledTimes(1);
      off();
    });

    it("a focus during a back-off wait syncs only when the last live pass is old", async () => {
      const { sync, scheduler, off } = await idleSince("main", 0);
      sync.mockResolvedValue(fail);
      scheduler.syncNow();
      await vi.advanceTimersByTimeAsync(0);
      expect(scheduler.active).toBe(true);
      focus();
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(1);
      // The back-off's own passes at 5 and 20 s; the next waits until 65 s.
      await vi.advanceTimersByTimeAsync(STALE_AFTER_MS + 1);
      expect(sync).toHaveBeenCalledTimes(3);
      expect(scheduler.attempt).toBe(3);
      focus();
      await vi.advanceTimersByTimeAsync(0);
      expect(sync).toHaveBeenCalledTimes(4);
      expect(scheduler.attempt).toBe(1);
      off();
    });
  });
});

describe("answers of the wrong shape", () => {
  it("a delta with non-list parts applies what it can and never throws", () => {
    refill(store.topics, [{ id: "t0" } as never]);
    refill(store.fragments, [fragment("a")]);
    expect(() =>
      applyDelta({ puts: "x" as never, dels: 5 as never, colls: { topics: {} as never, digests: "d" as never }, rev: 4 }),
    ).not.toThrow();
    expect(ids(store.fragments)).toEqual(["a"]);
    expect(store.topics).toEqual([]);
    expect(revisionFor()).toBe(4);
  });

  it("a full refresh whose lists are not lists fills empty lists", async () => {
    signIn();
    serveAllCollections();
    svc.on("GET /api/fragments", { body: { fragments: [] } });
    expect(await fullRefresh()).toEqual({ ok: true, live: true });
    expect(store.fragments).toEqual([]);
  });
});
