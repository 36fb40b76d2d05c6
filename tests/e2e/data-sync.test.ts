// The data layer against the real reference service, in node with a page shim.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { installPageShim } from "./support/page-shim";
import { signInByEmail, startServer, type RunningServer } from "./support";

const shim = installPageShim();

// Loaded after the shim: the modules read the page globals when they run.
const { bootMainWindow } = await import("../../ui/data/main-boot");
const { setServiceBaseUrl, fetchFragments } = await import("../../ui/data/service");
const { createCapture, readOutbox, queueCaptureEvent, queueLeftHandovers, flushOutbox } = await import("../../ui/data/outbox");
const { writeHandover } = await import("../../ui/data/handover");
const { store } = await import("../../ui/data/store");
const { subscribe } = await import("../../ui/data/sync-status");
const { scheduler, readSyncState, deltaSync } = await import("../../ui/data/sync");
const { revisionFor, flushSnapshotSave, snapshotKey } = await import("../../ui/data/snapshot");
const { Keys } = await import("../../ui/data/local-store");

let server: RunningServer;
const realFetch = globalThis.fetch;
let offline = false;
const seen: string[] = [];
/** Contents of the captures that reached the service, in sending order. */
const sentCaptures: string[] = [];

beforeAll(async () => {
  server = await startServer({ ui: null });
  setServiceBaseUrl(server.url);
  // The network boundary: record every request; "offline" fails them as a dead link would.
  globalThis.fetch = ((input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    seen.push(`${init?.method ?? "GET"} ${url.pathname}${url.search}`);
    if (!offline && init?.method === "POST" && url.pathname === "/api/fragments") {
      sentCaptures.push(JSON.parse(String(init.body)).content);
    }
    return offline ? Promise.reject(new TypeError("fetch failed")) : realFetch(input, init);
  }) as typeof fetch;
});

afterAll(async () => {
  globalThis.fetch = realFetch;
  await server?.stop();
});

const WAIT = { timeout: 20000, interval: 100 };

describe("captures and sync against the reference service", () => {
  it("queues captures offline, sends them in order online, watches them to ready and syncs them in", async () => {
    const account = await signInByEmail(server);
    shim.localStorage.setItem(Keys.token, account.token);
    shim.localStorage.setItem(Keys.email, account.identifier);

    const statuses: { kind: string; pending?: number }[] = [];
    let clientIds: string[] = [];
    /** Accepted fragments seen still processing on some broadcast. */
    const seenProcessing = new Set<string>();
    subscribe((s, fragments) => {
      statuses.push(s);
      for (const f of fragments) {
        if (clientIds.includes(String(f.clientId)) && !f.id.startsWith("local-") && f.state === "processing") seenProcessing.add(f.id);
      }
    });

    offline = true;
    await bootMainWindow(() => {});
    expect(readSyncState()).toMatchObject({ ok: false });

    const texts = ["明天下午三点和王总开会讨论预算", "读完《置身事内》第三章", "买猫粮 #生活"];
    clientIds = texts.map((t) => createCapture(t)!);
    await flushOutbox();
    expect(readOutbox().map((e) => e.content)).toEqual(texts);
    expect(statuses.at(-1)).toEqual({ kind: "sync-fail", pending: 3 });
    expect(store.fragments.slice(0, 3).every((f) => f.id.startsWith("local-"))).toBe(true);

    seen.length = 0;
    offline = false;
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(readOutbox()).toEqual([]), WAIT);
    expect(sentCaptures).toEqual(texts);

    // Accepted as "processing", then merged by the watch once organised.
    await vi.waitFor(() => {
      const mine = store.fragments.filter((f) => clientIds.includes(String(f.clientId)));
      expect(mine).toHaveLength(3);
      expect(mine.every((f) => !f.id.startsWith("local-") && f.state === "ready")).toBe(true);
    }, WAIT);
    expect(seenProcessing.size).toBe(3);
    // The watch asked which were still pending and merged the finished ones from the list.
    const pendingAt = seen.indexOf("GET /api/fragments/pending");
    expect(pendingAt).toBeGreaterThanOrEqual(0);
    expect(seen.indexOf("GET /api/fragments?limit=2000", pendingAt)).toBeGreaterThan(pendingAt);

    // The flush asked for a sync; the delta brought the same fragments and a revision.
    await vi.waitFor(() => {
      expect(seen.some((r) => r.startsWith("GET /api/sync?since="))).toBe(true);
      expect(revisionFor()).toBeGreaterThan(0);
      expect(scheduler.active).toBe(false);
    }, WAIT);
    expect(new Set(store.fragments.map((f) => f.id)).size).toBe(store.fragments.length);

    const onService = await fetchFragments();
    expect(onService.filter((f) => clientIds.includes(String(f.clientId)))).toHaveLength(3);
    const snapshot = JSON.parse(shim.localStorage.getItem("qlet.cache.v1:" + account.identifier)!);
    expect(snapshot.rev).toBe(revisionFor());
    expect(readSyncState()).toMatchObject({ ok: true });
  });

  it("falls back to a full refresh when the service answers 404 to a delta", async () => {
    await server.injectFault({ method: "GET", path: "/api/sync", status: 404, times: 1 });
    seen.length = 0;
    scheduler.syncNow();
    await vi.waitFor(() => expect(scheduler.active).toBe(false), WAIT);
    // One delta request, answered 404; the pass went live through the full refresh.
    expect(seen.filter((r) => r.startsWith("GET /api/sync"))).toHaveLength(1);
    expect(seen).toEqual(expect.arrayContaining(["GET /api/fragments?limit=2000", "GET /api/topics", "GET /api/memos"]));
    expect(readSyncState()).toMatchObject({ ok: true });
  });

  it("queues a capture handed over twice only once", async () => {
    seen.length = 0;
    const handover = { clientId: "c" + Date.now().toString(36) + "handover", text: "从速记窗递过来的", mediaIds: [], createdAt: new Date().toISOString() };
    writeHandover(handover);
    queueCaptureEvent(handover);
    queueCaptureEvent(handover);
    queueLeftHandovers();
    await vi.waitFor(() => expect(readOutbox()).toEqual([]), WAIT);
    await flushOutbox();
    expect(sentCaptures.filter((c) => c === handover.text)).toHaveLength(1);
    const onService = await fetchFragments();
    expect(onService.filter((f) => f.clientId === handover.clientId)).toHaveLength(1);
    expect(store.fragments.filter((f) => f.clientId === handover.clientId)).toHaveLength(1);
    expect(shim.localStorage.getItem("qlet.handover." + handover.clientId)).toBeNull();
  });

  it("rewrites the snapshot only after a sync that changed what it holds", async () => {
    const savedAt = () => JSON.parse(shim.localStorage.getItem(snapshotKey())!).savedAt as string;
    const syncAndSave = async () => {
      await deltaSync();
      flushSnapshotSave();
    };
    await vi.waitFor(() => {
      expect(scheduler.active).toBe(false);
      expect(store.fragments.every((f) => f.state === "ready")).toBe(true);
    }, WAIT);
    // The full refresh left the service's order; a delta sync sorts the list.
    await syncAndSave();
    const written = savedAt();
    await new Promise((resolve) => setTimeout(resolve, 5));
    await syncAndSave();
    expect(savedAt()).toBe(written);

    createCapture("同步后才写快照");
    await vi.waitFor(() => expect(readOutbox()).toEqual([]), WAIT);
    await syncAndSave();
    expect(savedAt()).not.toBe(written);
    expect(JSON.parse(shim.localStorage.getItem(snapshotKey())!).fragments.map((f: { content: string }) => f.content)).toContain(
      "同步后才写快照",
    );
  });
});
