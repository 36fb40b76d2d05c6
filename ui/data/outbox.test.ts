import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeHandover } from "./handover";
import { Keys, LocalStore } from "./local-store";
import {
  badgeState,
  createCapture,
  deleteLocal,
  flushOutbox,
  persistPending,
  queueCaptureEvent,
  queueLeftHandovers,
  readOutbox,
  reconcileOutbox,
  resetOutboxMemory,
  retryRejected,
  unsavedCount,
} from "./outbox";
import { isWatching, resetWatch } from "./processing";
import type { OutboxEntry } from "./records";
import { setRevision, snapshotKey } from "./snapshot";
import { refill, store } from "./store";
import { applyDelta } from "./sync";
import { subscribe, type SyncStatus } from "./sync-status";
import { fakeService, signIn, type FakeService, type SeenRequest } from "./testing/fake-service";
import { fragment, ids } from "./testing/fixtures";
import { limitStorage } from "./testing/quota";

let svc: FakeService;
let statuses: SyncStatus[];
let unsubscribe: () => void;

beforeEach(() => {
  store.clear();
  resetOutboxMemory();
  resetWatch();
  setRevision(0, "");
  svc = fakeService();
  statuses = [];
  unsubscribe = subscribe((s) => statuses.push(s));
});
afterEach(() => {
  unsubscribe();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** The service stores each capture as a fragment carrying its client id. */
function acceptCaptures(state = "ready") {
  let n = 0;
  svc.on("POST /api/fragments", (r: SeenRequest) => {
    const body = r.body as { clientId: string; content: string; capturedAt: string };
    return { status: 201, body: { fragment: fragment("srv-" + ++n, { clientId: body.clientId, content: body.content, capturedAt: body.capturedAt, state }) } };
  });
}

function sentContents(): string[] {
  return svc.to("POST /api/fragments").map((r) => (r.body as { content: string }).content);
}

const lastStatus = () => statuses[statuses.length - 1];

describe("createCapture", () => {
  it.each([
    ["blanks only without media", "   ", [], false],
    ["blanks with one image", "  ", ["m1"], true],
  ])("%s", (_n, text, media, queued) => {
    expect(createCapture(text, media) !== null).toBe(queued);
    expect(readOutbox()).toHaveLength(queued ? 1 : 0);
    if (queued) expect(readOutbox()[0]).toMatchObject({ content: "", mediaIds: ["m1"] });
  });

  it("queues the entry, puts the placeholder first and publishes", () => {
    LocalStore.set(Keys.email, "me@example.com");
    refill(store.fragments, [fragment("old")]);
    const clientId = createCapture("  带图的想法 ", ["m1", "m2"])!;
    expect(clientId).toMatch(/^c[0-9a-z]+[0-9a-z]{8}$/);
    const [entry] = readOutbox();
    expect(entry).toEqual({ clientId, content: "带图的想法", capturedAt: expect.any(String), email: "me@example.com", tries: 0, mediaIds: ["m1", "m2"] });
    expect(ids(store.fragments)).toEqual(["local-" + clientId, "old"]);
    expect(store.fragments[0]).toEqual({
      id: "local-" + clientId,
      clientId,
      content: "带图的想法",
      contentHash: "h-" + clientId,
      mediaType: "image",
      capturedAt: entry.capturedAt,
      ingestedAt: entry.capturedAt,
      channel: "hotkey",
      isTruncated: false,
      state: "processing",
      tags: [],
      entityRefs: [],
      aiGenerated: false,
      processLocation: "cloud",
      attachments: [
        { id: "m1", kind: "image", url: null },
        { id: "m2", kind: "image", url: null },
      ],
    });
    expect(statuses[0]).toMatchObject({ kind: "ok" });
    expect(badgeState("local-" + clientId)).toBe("waiting");
  });

  it("omits mediaIds when there are none", () => {
    createCapture("文字");
    expect(readOutbox()[0]).not.toHaveProperty("mediaIds");
    expect(store.fragments[0].mediaType).toBe("text");
  });
});

describe("flushOutbox", () => {
  it("without a sign-in sends nothing and reports how many wait", async () => {
    createCapture("一");
    createCapture("二");
    await flushOutbox();
    expect(svc.requests).toHaveLength(0);
    expect(lastStatus()).toEqual({ kind: "no-auth", pending: 2 });
  });

  it("sends offline captures oldest first; a 500 on the second stops before the third", async () => {
    ["一", "二", "三"].forEach((t) => createCapture(t));
    await flushOutbox();
    signIn();
    let n = 0;
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return ++n === 2 ? { status: 500, body: {} } : { status: 201, body: { fragment: fragment("srv" + n, { clientId: body.clientId }) } };
    });
    const syncs = vi.fn();
    window.addEventListener("qlet:sync-now", syncs);
    await flushOutbox();
    window.removeEventListener("qlet:sync-now", syncs);
    expect(sentContents()).toEqual(["一", "二"]);
    expect(lastStatus()).toEqual({ kind: "sync-fail", pending: 2 });
    expect(readOutbox().map((e) => [e.content, e.tries, e.lastError])).toEqual([
      ["二", 1, "HTTP 500"],
      ["三", 0, undefined],
    ]);
    expect(syncs).toHaveBeenCalledTimes(1);
  });

  it("replaces the placeholder in place with the accepted fragment and starts the watch when processing", async () => {
    signIn();
    acceptCaptures("processing");
    refill(store.fragments, [fragment("older")]);
    const clientId = createCapture("想法")!;
    store.fragments.push(fragment("tail"));
    await flushOutbox();
    expect(ids(store.fragments)).toEqual(["srv-1", "older", "tail"]);
    expect(readOutbox()).toEqual([]);
    expect(store.fragments[0].clientId).toBe(clientId);
    expect(isWatching()).toBe(true);
    resetWatch();
  });

  it("does not duplicate a fragment a sync already brought while the capture was in flight", async () => {
    signIn();
    let release!: () => void;
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return new Promise((done) => {
        release = () => done({ status: 201, body: { fragment: fragment("srv-1", { clientId: body.clientId, summary: "新" }) } });
      });
    });
    const clientId = createCapture("想法")!;
    await vi.waitFor(() => expect(release).toBeDefined());
    store.fragments.push(fragment("srv-1", { clientId }));
    release();
    await flushOutbox();
    expect(ids(store.fragments)).toEqual(["srv-1"]);
    expect(store.fragments[0].summary).toBe("新");
  });

  it("marks a 422 refusal rejected and still sends the next capture in the same flush", async () => {
    signIn();
    let n = 0;
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return ++n === 1 ? { status: 422, body: { error: "内容不合规" } } : { status: 201, body: { fragment: fragment("s" + n, { clientId: body.clientId }) } };
    });
    const first = createCapture("一")!;
    createCapture("二");
    await flushOutbox();
    expect(sentContents()).toEqual(["一", "二"]);
    expect(readOutbox()).toEqual([expect.objectContaining({ clientId: first, rejected: "内容不合规", tries: 1 })]);
    expect(badgeState("local-" + first)).toBe("rejected");
    expect(badgeState("srv-1")).toBeNull();

    await flushOutbox();
    expect(sentContents()).toHaveLength(2);

    await retryRejected();
    expect(sentContents()).toEqual(["一", "二", "一"]);
    expect(readOutbox()).toEqual([]);
  });

  it("a capture made during a flush goes out in the rerun pass", async () => {
    signIn();
    acceptCaptures();
    createCapture("一");
    createCapture("二");
    await flushOutbox();
    expect(sentContents()).toEqual(["一", "二"]);
  });

  it("a flush request during a flush that stops at a network failure makes no further pass", async () => {
    signIn();
    let release!: () => void;
    svc.on("POST /api/fragments", () => new Promise((r) => (release = () => r({ status: 503, body: {} }))));
    createCapture("一");
    await vi.waitFor(() => expect(release).toBeDefined());
    void flushOutbox();
    void flushOutbox();
    release();
    await flushOutbox();
    await vi.waitFor(() => expect(lastStatus()).toMatchObject({ kind: "sync-fail" }));
    await new Promise((r) => setTimeout(r, 20));
    expect(svc.to("POST /api/fragments")).toHaveLength(1);
  });

  it("an auth failure stops the flush with no-auth", async () => {
    signIn();
    svc.on("POST /api/fragments", { status: 401, body: { error: "请重新登录" } });
    createCapture("一");
    createCapture("二");
    await flushOutbox();
    await vi.waitFor(() => expect(lastStatus()).toEqual({ kind: "no-auth", pending: 2 }));
    expect(svc.to("POST /api/fragments")).toHaveLength(1);
  });
});

describe("ownership", () => {
  it("hides another account's captures and never sends them under the new token", async () => {
    signIn("tokA", "a@example.com");
    svc.on("POST /api/fragments", { status: 503, body: {} });
    const fromA = createCapture("A 的想法")!;
    await flushOutbox();
    signIn("tokB", "b@example.com");
    acceptCaptures();
    store.clear();
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual([]);
    createCapture("B 的想法");
    await flushOutbox();
    const sentByB = svc.requests.filter((r) => r.headers.authorization === "Bearer tokB");
    expect(sentByB.map((r) => (r.body as { content: string }).content)).toEqual(["B 的想法"]);
    expect(readOutbox().map((e) => e.clientId)).toEqual([fromA]);
  });

  it("entries made while signed out belong to whoever signs in", async () => {
    createCapture("离线");
    signIn("tok", "c@example.com");
    acceptCaptures();
    await flushOutbox();
    expect(sentContents()).toEqual(["离线"]);
  });
});

describe("reconcileOutbox", () => {
  it("a delta that arrives while captures wait leaves them queued and on screen", () => {
    const clientId = createCapture("等待中")!;
    applyDelta({ puts: [fragment("f1")], rev: 2 });
    reconcileOutbox();
    expect(readOutbox()).toHaveLength(1);
    expect(ids(store.fragments)).toContain("local-" + clientId);
  });

  it("puts placeholders back after a reset", () => {
    const clientId = createCapture("等待中")!;
    applyDelta({ reset: true, puts: [fragment("f1")], rev: 2 });
    statuses.length = 0;
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual(["local-" + clientId, "f1"]);
    expect(statuses).toEqual([{ kind: "ok", ask: null }]);
  });

  it("a fragment brought by sync with a waiting capture's client id drops the entry and its placeholder", () => {
    const clientId = createCapture("已到服务")!;
    createCapture("还在等");
    applyDelta({ puts: [fragment("srv", { clientId })], rev: 3 });
    reconcileOutbox();
    expect(readOutbox().map((e) => e.content)).toEqual(["还在等"]);
    expect(ids(store.fragments)).not.toContain("local-" + clientId);
  });

  it("keeps an accepted fragment visible until a sync brings it, and removes orphaned placeholders", async () => {
    signIn();
    acceptCaptures();
    createCapture("一");
    await flushOutbox();
    applyDelta({ reset: true, puts: [], rev: 1 });
    store.fragments.push(fragment("local-gone"));
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual(["srv-1"]);
    applyDelta({ reset: true, puts: [fragment("srv-1", { clientId: store.fragments[0].clientId })], rev: 2 });
    reconcileOutbox();
    applyDelta({ reset: true, puts: [], rev: 3 });
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual([]);
  });

  it("publishes nothing when nothing changed", () => {
    reconcileOutbox();
    expect(statuses).toEqual([]);
  });
});

describe("deleteLocal", () => {
  it("removes a queued capture and its placeholder; refuses a stored fragment", () => {
    refill(store.fragments, [fragment("srv")]);
    const clientId = createCapture("删掉我")!;
    expect(deleteLocal("srv")).toBe(false);
    expect(deleteLocal("local-" + clientId)).toBe(true);
    expect(readOutbox()).toEqual([]);
    expect(ids(store.fragments)).toEqual(["srv"]);
  });
});

describe("a deleted capture stays deleted", () => {
  it("send → answer lost → delete → retry: the service's 410 drops the entry instead of refusing it", async () => {
    signIn();
    let stored = false;
    svc.on("POST /api/fragments", () => {
      if (stored) return { status: 410, body: { error: "这条记录已经删除了" } };
      stored = true;
      return { status: 503, body: {} }; // stored, but the answer never made it
    });
    const clientId = createCapture("后悔记下的")!;
    await vi.waitFor(() => expect(readOutbox()[0]?.tries).toBe(1));
    // The stored record was deleted meanwhile (from another device); the retry finds it deleted.
    await flushOutbox();
    expect(readOutbox()).toEqual([]);
    expect(store.fragments.some((f) => f.clientId === clientId || f.id === "local-" + clientId)).toBe(false);
    expect(badgeState("local-" + clientId)).toBe("waiting"); // no refusal left behind
    expect(lastStatus()).toMatchObject({ kind: "ok" });
  });

  it("a placeholder deleted while its send is on its way is deleted on the service when the answer comes", async () => {
    signIn();
    let answer!: () => void;
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return new Promise((resolve) => (answer = () => resolve({ status: 201, body: { fragment: fragment("srv-late", { clientId: body.clientId }) } })));
    });
    svc.on("DELETE /api/fragments/srv-late", { status: 200, body: { ok: true } });
    const clientId = createCapture("发出去又删掉")!;
    await vi.waitFor(() => expect(svc.to("POST /api/fragments")).toHaveLength(1));
    deleteLocal("local-" + clientId);
    answer();
    await flushOutbox();
    await vi.waitFor(() => expect(svc.to("DELETE /api/fragments/srv-late")).toHaveLength(1));
    expect(ids(store.fragments)).toEqual([]);
  });

  it("a stored record of a capture deleted from its placeholder is deleted when a sync brings it", () => {
    const clientId = createCapture("断网时删掉的")!;
    svc.on("DELETE /api/fragments/srv-9", { status: 200, body: {} });
    deleteLocal("local-" + clientId);
    refill(store.fragments, [fragment("srv-9", { clientId }), fragment("other", { clientId: "c-other" })]);
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual(["other"]);
    expect(svc.to("DELETE /api/fragments/srv-9")).toHaveLength(1);
  });

  it("a record a sync brought while the send was under way is kept, not taken for a deletion", async () => {
    signIn();
    let answer!: () => void;
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return new Promise((resolve) => (answer = () => resolve({ status: 201, body: { fragment: fragment("srv-both", { clientId: body.clientId }) } })));
    });
    const clientId = createCapture("同步先到")!;
    await vi.waitFor(() => expect(svc.to("POST /api/fragments")).toHaveLength(1));
    refill(store.fragments, [fragment("srv-both", { clientId })]);
    reconcileOutbox();
    answer();
    await flushOutbox();
    expect(ids(store.fragments)).toEqual(["srv-both"]);
    expect(svc.requests.filter((r) => r.method === "DELETE")).toEqual([]);
  });
});

describe("stored list", () => {
  it.each([
    ["not JSON", "{"],
    ["not a list", '{"clientId":"c"}'],
  ])("reads a value that is %s as empty", (_n, raw) => {
    LocalStore.set(Keys.outbox, raw);
    expect(readOutbox()).toEqual([]);
  });

  it("keeps only entries with text clientId and content", () => {
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "ok" }, { clientId: 5, content: "x" }, { clientId: "c3" }, null]);
    expect(readOutbox().map((e) => e.clientId)).toEqual(["c1"]);
  });
});

describe("captures arriving by event", () => {
  it.each([
    ["a string", "纯文本", { content: "纯文本" }],
    ["media ids as strings", { text: "a", mediaIds: [12] }, { content: "a", mediaIds: ["12"] }],
    ["a missing text", { mediaIds: ["m"] }, { content: "", mediaIds: ["m"] }],
    ["a number text", { text: 42 }, { content: "42" }],
  ])("converts %s", (_n, payload, expected) => {
    queueCaptureEvent(payload);
    expect(readOutbox()[0]).toMatchObject(expected);
  });

  it("a capture handed over twice is queued once, and its hand-over key is removed", () => {
    const handover = { clientId: "cabc123", text: "从速记窗来", mediaIds: [], createdAt: "2026-03-01T08:00:00.000Z" };
    writeHandover(handover);
    queueCaptureEvent({ text: handover.text, mediaIds: [], clientId: handover.clientId });
    queueCaptureEvent({ text: handover.text, mediaIds: [], clientId: handover.clientId });
    queueLeftHandovers();
    expect(readOutbox().map((e) => e.clientId)).toEqual(["cabc123"]);
    expect(store.fragments.filter((f) => f.clientId === "cabc123")).toHaveLength(1);
    expect(LocalStore.keys(Keys.handoverPrefix)).toEqual([]);
  });

  it.each([
    ["already accepted", true],
    ["already brought by sync", false],
  ])("a hand-over whose capture was %s is not queued again", async (_n, viaAccept) => {
    signIn();
    acceptCaptures();
    if (viaAccept) {
      createCapture("x", [], { clientId: "cdup" });
      await flushOutbox();
    } else {
      refill(store.fragments, [fragment("srv", { clientId: "cdup" })]);
    }
    expect(createCapture("x", [], { clientId: "cdup" })).toBeNull();
    await flushOutbox();
    expect(svc.to("POST /api/fragments")).toHaveLength(viaAccept ? 1 : 0);
  });

  it("queues hand-overs left behind, oldest first, with their capture time", () => {
    writeHandover({ clientId: "c2", text: "后", mediaIds: ["m"], createdAt: "2026-03-01T09:00:00.000Z" });
    writeHandover({ clientId: "c1", text: "先", mediaIds: [], createdAt: "2026-03-01T08:00:00.000Z" });
    LocalStore.set(Keys.handoverPrefix + "bad", "{");
    queueLeftHandovers();
    expect(readOutbox().map((e) => [e.clientId, e.capturedAt])).toEqual([
      ["c1", "2026-03-01T08:00:00.000Z"],
      ["c2", "2026-03-01T09:00:00.000Z"],
    ]);
  });
});

describe("a full local store", () => {
  it("drops the snapshot cache to make room before keeping a capture in memory", () => {
    LocalStore.set(snapshotKey(), "x".repeat(900));
    const quota = limitStorage(1000);
    createCapture("需要空间");
    expect(LocalStore.get(snapshotKey())).toBeNull();
    expect(readOutbox()).toHaveLength(1);
    expect(unsavedCount()).toBe(0);
    quota.restore();
  });

  it("keeps a capture it cannot store in memory: shown, badged, reported and still sent", async () => {
    const quota = limitStorage(200);
    LocalStore.set("qlet.other", "y".repeat(150));
    const clientId = createCapture("存不下的想法")!;
    expect(LocalStore.get(Keys.outbox)).toBeNull();
    expect(readOutbox().map((e) => e.clientId)).toEqual([clientId]);
    expect(badgeState("local-" + clientId)).toBe("unsaved");
    expect(statuses[0]).toMatchObject({ kind: "ok", unsaved: 1 });
    expect(lastStatus()).toEqual({ kind: "no-auth", pending: 1, unsaved: 1 });
    reconcileOutbox();
    expect(ids(store.fragments)).toEqual(["local-" + clientId]);

    signIn();
    acceptCaptures();
    await flushOutbox();
    expect(sentContents()).toEqual(["存不下的想法"]);
    expect(unsavedCount()).toBe(0);
    quota.restore();
  });

  it("writes a capture held in memory to the outbox as soon as a write succeeds", () => {
    const quota = limitStorage(200);
    LocalStore.set("qlet.other", "y".repeat(150));
    const clientId = createCapture("等空间")!;
    expect(persistPending()).toBe(false);
    LocalStore.remove("qlet.other");
    expect(persistPending()).toBe(true);
    expect((LocalStore.getJson(Keys.outbox) as OutboxEntry[]).map((e) => e.clientId)).toEqual([clientId]);
    expect(badgeState("local-" + clientId)).toBe("waiting");
    quota.restore();
  });

  it("keeps the hand-over key of a capture that is only in memory", () => {
    writeHandover({ clientId: "chand", text: "速记", mediaIds: [], createdAt: "2026-03-01T08:00:00.000Z" });
    const quota = limitStorage(LocalStore.get(Keys.handoverPrefix + "chand")!.length + 40);
    queueCaptureEvent({ text: "速记", clientId: "chand" });
    expect(unsavedCount()).toBe(1);
    expect(LocalStore.get(Keys.handoverPrefix + "chand")).not.toBeNull();
    quota.restore();
  });
});

describe("badges", () => {
  it.each([
    ["a stored fragment", "srv-9", null],
    ["a placeholder whose entry is gone", "local-cnone", "waiting"],
  ])("%s", (_n, id, badge) => {
    expect(badgeState(id)).toBe(badge);
  });
});

