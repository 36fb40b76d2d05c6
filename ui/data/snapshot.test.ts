import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "./local-store";
import {
  SAVE_WAIT_MS,
  dropSnapshots,
  flushSnapshotSave,
  hydrateSnapshot,
  revisionFor,
  saveSnapshot,
  scheduleSnapshotSave,
  setRevision,
  snapshotKey,
} from "./snapshot";
import { mergeFields, refill, store } from "./store";
import { fragment, ids } from "./testing/fixtures";
import { signIn } from "./testing/fake-service";

beforeEach(() => {
  store.clear();
  setRevision(0, "");
  signIn("t", "a@example.com");
});
afterEach(() => vi.restoreAllMocks());

function fillStore() {
  refill(store.fragments, [fragment("local-c1"), fragment("f1", { extraField: { kept: true } }), fragment("f2")]);
  refill(store.entities, [{ id: "e1" } as never]);
  store.entityHistories.set("e1", { generatedAt: "x" } as never);
  refill(store.insights, [{ id: "i1" } as never]);
  refill(store.topics, [{ id: "t1" } as never]);
  mergeFields(store.digest, { id: "d1", moodCoord: { v: 0.2, a: 0.3, confidence: 1 } });
  mergeFields(store.usage, { limit: 30 });
}

describe("revision bookkeeping", () => {
  it.each([
    [12, 12],
    [0, 0],
    [-3, 0],
    [2.5, 0],
    ["7", 0],
    [undefined, 0],
  ])("stores %s as %s", (rev, expected) => {
    setRevision(rev, "a@example.com");
    expect(revisionFor("a@example.com")).toBe(expected);
  });

  it("reads 0 for another account", () => {
    setRevision(9, "a@example.com");
    expect(revisionFor("b@example.com")).toBe(0);
  });
});

describe("deferred save", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    fillStore();
  });
  afterEach(() => {
    flushSnapshotSave();
    vi.useRealTimers();
  });
  const saved = () => LocalStore.getJson(snapshotKey()) as { rev: number; fragments: { id: string }[] } | undefined;

  it("writes once for several asks, after the frame, with the revision held when it runs", () => {
    const write = vi.spyOn(LocalStore, "set");
    setRevision(3);
    scheduleSnapshotSave();
    store.fragments.push(fragment("f3"));
    scheduleSnapshotSave();
    setRevision(4);
    expect(saved()).toBeUndefined();
    vi.advanceTimersByTime(SAVE_WAIT_MS);
    expect(write).toHaveBeenCalledTimes(1);
    expect(saved()).toMatchObject({ rev: 4 });
    expect(ids(saved()!.fragments as never)).toEqual(["f1", "f2", "f3"]);
  });

  it("writes within the wait when no frame comes, as on a hidden page", () => {
    vi.stubGlobal("requestAnimationFrame", () => 1);
    scheduleSnapshotSave();
    vi.advanceTimersByTime(SAVE_WAIT_MS - 1);
    expect(saved()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(saved()).toBeDefined();
    vi.unstubAllGlobals();
  });

  it("asks again once the previous save has run", () => {
    scheduleSnapshotSave();
    vi.advanceTimersByTime(SAVE_WAIT_MS);
    store.fragments.push(fragment("f3"));
    scheduleSnapshotSave();
    vi.advanceTimersByTime(SAVE_WAIT_MS);
    expect(ids(saved()!.fragments as never)).toContain("f3");
  });

  it.each([
    ["pagehide", () => window.dispatchEvent(new Event("pagehide"))],
    [
      "the page turning hidden",
      () => {
        vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
        document.dispatchEvent(new Event("visibilitychange"));
      },
    ],
  ])("%s writes the pending save at once", (_name, leave) => {
    setRevision(8);
    scheduleSnapshotSave();
    leave();
    expect(saved()).toMatchObject({ rev: 8 });
  });

  it("the page turning visible again writes nothing early", () => {
    scheduleSnapshotSave();
    vi.spyOn(document, "visibilityState", "get").mockReturnValue("visible");
    document.dispatchEvent(new Event("visibilitychange"));
    expect(saved()).toBeUndefined();
  });

  it.each([
    ["a sign-out", () => LocalStore.remove(Keys.token)],
    ["a switch to another account", () => signIn("t2", "b@example.com")],
  ])("after %s the pending save writes nothing", (_name, change) => {
    scheduleSnapshotSave();
    change();
    vi.advanceTimersByTime(SAVE_WAIT_MS);
    expect(LocalStore.keys(Keys.cachePrefix)).toEqual([]);
  });
});

describe("save", () => {
  it("writes every record with unknown fields, never placeholders, under the account's key", () => {
    fillStore();
    saveSnapshot(5);
    const snap = LocalStore.getJson("qlet.cache.v1:a@example.com") as Record<string, unknown>;
    expect(snap).toMatchObject({ rev: 5, entityHistories: { e1: { generatedAt: "x" } }, ledger: { limit: 30 } });
    expect(ids(snap.fragments as never)).toEqual(["f1", "f2"]);
    expect((snap.fragments as never[])[0]).toMatchObject({ extraField: { kept: true } });
    expect(typeof snap.savedAt).toBe("string");
    expect(snap).not.toHaveProperty("degraded");
  });

  it("falls back to the reduced form when the full one is refused", () => {
    fillStore();
    refill(
      store.fragments,
      Array.from({ length: 900 }, (_, i) => fragment("f" + i)),
    );
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key, value) {
      if (!value.includes('"degraded":true')) throw new DOMException("full", "QuotaExceededError");
      setItem.call(this, key, value);
    });
    saveSnapshot(5);
    const snap = LocalStore.getJson(snapshotKey()) as Record<string, unknown>;
    expect(snap).toMatchObject({ rev: 0, degraded: true, entities: [], entityHistories: {}, insights: [] });
    expect(ids(snap.fragments as never).slice(0, 2)).toEqual(["f0", "f1"]);
    expect(snap.fragments).toHaveLength(800);
    expect(snap.topics).toHaveLength(1);
  });

  describe("a snapshot the key already holds", () => {
    const savedAt = () => (LocalStore.getJson(snapshotKey()) as { savedAt: string }).savedAt;
    beforeEach(() => {
      vi.useFakeTimers({ now: new Date("2026-03-01T08:00:00Z"), toFake: ["Date"] });
      fillStore();
      saveSnapshot(5);
      vi.setSystemTime(new Date("2026-03-01T09:30:00Z"));
    });
    afterEach(() => vi.useRealTimers());

    it("is not written again when only the time of writing would change", () => {
      const write = vi.spyOn(Storage.prototype, "setItem");
      saveSnapshot(5);
      expect(write).not.toHaveBeenCalled();
      expect(savedAt()).toBe("2026-03-01T08:00:00.000Z");
    });

    it.each([
      ["another revision", () => 6],
      [
        "a record changed in place",
        () => {
          store.fragments[1].content = "corrected";
          return 5;
        },
      ],
      [
        "a memo added",
        () => {
          store.memos.push({ id: "m1" } as never);
          return 5;
        },
      ],
      [
        "the stored value replaced by text of the same length",
        () => {
          const stored = LocalStore.get(snapshotKey())!;
          LocalStore.set(snapshotKey(), stored.replace('"f1"', '"g1"'));
          return 5;
        },
      ],
      [
        "a stored value that is not a snapshot",
        () => {
          LocalStore.set(snapshotKey(), "old");
          return 5;
        },
      ],
    ])("is written again after %s", (_name, change) => {
      const rev = change();
      saveSnapshot(rev);
      expect(savedAt()).toBe("2026-03-01T09:30:00.000Z");
      expect(LocalStore.getJson(snapshotKey())).toMatchObject({ rev });
    });
  });

  it("gives up silently when the reduced form is refused too, keeping the old value", () => {
    LocalStore.set(snapshotKey(), "old");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => saveSnapshot(1)).not.toThrow();
    expect(LocalStore.get(snapshotKey())).toBe("old");
  });
});

describe("hydrate", () => {
  it("round-trips a saved snapshot and announces it", () => {
    fillStore();
    setRevision(4);
    saveSnapshot(4);
    const topics = store.topics;
    store.clear();
    setRevision(0, "");
    const hydrated = vi.fn();
    window.addEventListener("qlet:hydrated", hydrated);
    expect(hydrateSnapshot()).toBe(true);
    window.removeEventListener("qlet:hydrated", hydrated);
    expect(hydrated).toHaveBeenCalledTimes(1);
    expect(revisionFor()).toBe(4);
    expect(store.topics).toBe(topics);
    expect(ids(store.fragments)).toEqual(["f1", "f2"]);
    expect(store.entityHistories.get("e1")).toEqual({ generatedAt: "x" });
    expect(store.digest.moodCoord).toEqual({ v: 0.2, a: 0.3, confidence: 1 });
    expect(store.usage.limit).toBe(30);
  });

  it("hydrates a reduced snapshot with revision 0 and empty entities, histories and insights", () => {
    LocalStore.setJson(snapshotKey(), {
      rev: 9,
      degraded: true,
      savedAt: "2026-01-01T00:00:00Z",
      fragments: [fragment("f1")],
      entities: [],
      entityHistories: {},
      insights: [],
    });
    store.entityHistories.set("old", {} as never);
    expect(hydrateSnapshot()).toBe(true);
    expect(revisionFor()).toBe(0);
    expect(store.entities).toEqual([]);
    expect(store.entityHistories.size).toBe(0);
    expect(store.insights).toEqual([]);
  });

  it.each([
    ["missing", undefined],
    ["not JSON", "{oops"],
    ["not an object", "[1,2]"],
    ["no savedAt", JSON.stringify({ fragments: [] })],
    ["savedAt not text", JSON.stringify({ savedAt: 5, fragments: [] })],
    ["fragments missing though all else is there", JSON.stringify({ savedAt: "x", topics: [{ id: "t9" }], entities: [] })],
  ])("rejects a snapshot that is %s and leaves the store alone", (_name, raw) => {
    refill(store.topics, [{ id: "t1" } as never]);
    if (raw !== undefined) LocalStore.set(snapshotKey(), raw);
    expect(hydrateSnapshot()).toBe(false);
    expect(ids(store.topics)).toEqual(["t1"]);
  });

  it("keeps the empty digest when the snapshot has none; absent lists count as empty", () => {
    LocalStore.setJson(snapshotKey(), { savedAt: "x", fragments: [] });
    refill(store.memos, [{ id: "m" } as never]);
    expect(hydrateSnapshot()).toBe(true);
    expect(store.digest).toMatchObject({ id: "", moodCoord: { v: 0.5, a: 0.5, confidence: 0 } });
    expect(store.memos).toEqual([]);
  });

  it("keeps each account's snapshot under its own key", () => {
    refill(store.fragments, [fragment("a1")]);
    saveSnapshot(1);
    signIn("t2", "+8613800138000");
    store.clear();
    expect(hydrateSnapshot()).toBe(false);
    refill(store.fragments, [fragment("b1")]);
    saveSnapshot(1);
    expect(ids((LocalStore.getJson("qlet.cache.v1:a@example.com") as { fragments: never }).fragments)).toEqual(["a1"]);
    expect(LocalStore.keys(Keys.cachePrefix).sort()).toEqual(["qlet.cache.v1:+8613800138000", "qlet.cache.v1:a@example.com"]);
  });

  it("uses an empty suffix when no identifier is stored", () => {
    LocalStore.remove(Keys.email);
    expect(snapshotKey()).toBe("qlet.cache.v1:");
  });
});

describe("dropSnapshots", () => {
  it("drops every account's snapshot except the one kept", () => {
    LocalStore.set("qlet.cache.v1:a", "1");
    LocalStore.set("qlet.cache.v1:b", "2");
    LocalStore.set(Keys.outbox, "[]");
    dropSnapshots("qlet.cache.v1:b");
    expect(LocalStore.keys("qlet.")).toEqual(expect.arrayContaining(["qlet.cache.v1:b", Keys.outbox]));
    expect(LocalStore.get("qlet.cache.v1:a")).toBeNull();
    dropSnapshots();
    expect(LocalStore.get("qlet.cache.v1:b")).toBeNull();
    expect(LocalStore.get(Keys.outbox)).toBe("[]");
  });
});
