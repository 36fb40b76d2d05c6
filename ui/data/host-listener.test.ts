import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The desktop bridge, as the host delivers "qlet:captured" to the main page.
// Its capture journal is a list the commands read and trim.
const bridge = vi.hoisted(() => ({
  present: true,
  handlers: new Map<string, (event: { payload: unknown }) => void>(),
  journal: [] as Record<string, unknown>[],
  drops: [] as string[][],
  counts: [] as unknown[],
  switches: [] as unknown[],
}));
vi.mock("./host", () => ({
  hasHostBridge: () => bridge.present,
  emit: async (event: string, payload: unknown) => {
    if (event === "qlet:unsent-count") bridge.counts.push(payload);
    if (event === "qlet:capture-settings") bridge.switches.push(payload);
  },
  invoke: async (command: string, args: { clientIds?: string[] }) => {
    if (command === "read_capture_journal") return structuredClone(bridge.journal);
    if (command === "journal_drop") {
      bridge.drops.push(args.clientIds!);
      bridge.journal = bridge.journal.filter((c) => !args.clientIds!.includes(c.clientId as string));
      return null;
    }
    throw new Error("unexpected command " + command);
  },
  listen: async (name: string, handler: (event: { payload: unknown }) => void) => {
    bridge.handlers.set(name, handler);
    return () => bridge.handlers.delete(name);
  },
}));

import { writeHandover } from "./handover";
import { FLUSH_EVERY_MS, KICK_WAIT_MS, installHostEventListener } from "./host-listener";
import { Keys, LocalStore } from "./local-store";
import { deleteLocal, readOutbox, resetOutboxMemory } from "./outbox";
import { resetWatch } from "./processing";
import { refill, store } from "./store";
import { subscribe, type SyncStatus } from "./sync-status";
import { fakeService, signIn, type FakeService } from "./testing/fake-service";
import { fragment, ids } from "./testing/fixtures";

let svc: FakeService;
let uninstall: () => void;
let statuses: SyncStatus[];
let off: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  store.clear();
  resetOutboxMemory();
  resetWatch();
  bridge.present = true;
  bridge.handlers.clear();
  bridge.journal = [];
  bridge.drops = [];
  bridge.counts = [];
  bridge.switches = [];
  svc = fakeService();
  svc.on("GET /api/fragments/pending", { body: { fragments: [] } });
  svc.on("POST /api/fragments", { status: 503, body: {} });
  statuses = [];
  off = subscribe((s) => statuses.push(s));
});
afterEach(() => {
  uninstall?.();
  off();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const captures = () => svc.to("POST /api/fragments").length;

describe("host-event listener", () => {
  it("queues a capture from the capture window and removes its hand-over", async () => {
    writeHandover({ clientId: "cwin1", text: "速记", mediaIds: [], createdAt: "2026-03-01T08:00:00.000Z" });
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    // the boot already picked up the hand-over left behind
    expect(readOutbox().map((e) => e.clientId)).toEqual(["cwin1"]);
    bridge.handlers.get("qlet:captured")!({ payload: { text: "速记", mediaIds: [], clientId: "cwin1" } });
    bridge.handlers.get("qlet:captured")!({ payload: { text: "第二条", mediaIds: [7] } });
    expect(readOutbox().map((e) => [e.content, e.mediaIds])).toEqual([
      ["速记", undefined],
      ["第二条", ["7"]],
    ]);
    expect(LocalStore.keys(Keys.handoverPrefix)).toEqual([]);
  });

  it("queues a copy the host let through as a capture of the clipboard, with its program", async () => {
    signIn();
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    bridge.handlers.get("qlet:clipboard-capture")!({ payload: { text: " 复制来的一句 ", sourceApp: "Gedit" } });
    bridge.handlers.get("qlet:clipboard-capture")!({ payload: { text: "不知从哪来", sourceApp: null } });
    bridge.handlers.get("qlet:clipboard-capture")!({ payload: { sourceApp: "Gedit" } });
    expect(readOutbox().map((e) => [e.content, e.channel, e.sourceApp])).toEqual([
      ["复制来的一句", "clipboard", "Gedit"],
      ["不知从哪来", "clipboard", undefined],
    ]);
    expect(store.fragments.map((f) => [f.channel, f.sourceApp])).toEqual([
      ["clipboard", undefined],
      ["clipboard", "Gedit"],
    ]);
    await vi.advanceTimersByTimeAsync(0);
    const sent = svc.to("POST /api/fragments")[0].body as Record<string, unknown>;
    expect([sent.content, sent.channel, sent.sourceApp]).toEqual(["复制来的一句", "clipboard", "Gedit"]);
  });

  it("tells the host the last known capture switches at once, then the account's", async () => {
    signIn();
    const account = { clipboard: "all", deliveryTime: "周一 08:00", moodCover: true, blocklist: ["KeePassXC"] };
    svc.on("GET /api/me/settings", { body: account });
    uninstall = installHostEventListener();
    expect(bridge.switches[0]).toEqual({ clipboard: "confirm", blocklist: expect.arrayContaining(["KeePassXC", "Bitwarden"]) });
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.switches[1]).toEqual({ clipboard: "all", blocklist: ["KeePassXC"] });
    expect(LocalStore.getJson(Keys.captureSettings)).toEqual({ clipboard: "all", blocklist: ["KeePassXC"] });

    // Offline at the next start: the account's last known switches stay in force.
    uninstall();
    svc.on("GET /api/me/settings", { status: 503, body: {} });
    bridge.switches = [];
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.switches).toEqual([{ clipboard: "all", blocklist: ["KeePassXC"] }]);
  });

  it("does not subscribe to host events without the bridge", async () => {
    bridge.present = false;
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.handlers.size).toBe(0);
  });

  it("shows placeholders of entries left from earlier runs right away", () => {
    LocalStore.setJson(Keys.outbox, [{ clientId: "cold", content: "上次的", capturedAt: "2026-03-01T08:00:00.000Z", email: "", tries: 2 }]);
    uninstall = installHostEventListener();
    expect(ids(store.fragments)).toEqual(["local-cold"]);
  });

  it("on hydrated: reconciles and publishes ok at once; flushes and polls once after the frame, for merges in a row", async () => {
    signIn();
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "x", capturedAt: "2026-03-01T08:00:00.000Z", email: "", tries: 0 }]);
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    svc.requests.length = 0;
    refill(store.fragments, [fragment("f1", { state: "processing" })]);
    statuses.length = 0;
    window.dispatchEvent(new Event("qlet:hydrated"));
    window.dispatchEvent(new Event("qlet:hydrated"));
    expect(ids(store.fragments)).toEqual(["local-c1", "f1"]);
    expect(statuses[0]).toEqual({ kind: "ok", ask: null });
    expect(svc.requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(KICK_WAIT_MS);
    expect(captures()).toBe(1);
    expect(svc.to("GET /api/fragments/pending")).toHaveLength(1);
  });

  it("removed before the frame after a merge, sends and polls nothing", async () => {
    signIn();
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "x", capturedAt: "2026-03-01T08:00:00.000Z", email: "", tries: 0 }]);
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    svc.requests.length = 0;
    window.dispatchEvent(new Event("qlet:hydrated"));
    uninstall();
    await vi.advanceTimersByTimeAsync(KICK_WAIT_MS);
    expect(svc.requests).toHaveLength(0);
  });

  it("flushes on online and every 60 s, until removed", async () => {
    signIn();
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "x", capturedAt: "2026-03-01T08:00:00.000Z", email: "", tries: 0 }]);
    uninstall = installHostEventListener();
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(captures()).toBe(1);
    await vi.advanceTimersByTimeAsync(FLUSH_EVERY_MS);
    expect(captures()).toBe(2);
    uninstall();
    await vi.advanceTimersByTimeAsync(FLUSH_EVERY_MS);
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(captures()).toBe(2);
  });

  describe("the host's capture journal", () => {
    const journaled = (clientId: string, text: string, email = "") => ({
      clientId,
      text,
      mediaIds: [],
      createdAt: "2026-03-01T08:00:00.000Z",
      email,
    });
    const accept = () =>
      svc.on("POST /api/fragments", (r) => {
        const body = r.body as { clientId: string; content: string };
        return { status: 201, body: { fragment: fragment("srv-" + body.clientId, { clientId: body.clientId, content: body.content }) } };
      });

    it("queues what the journal holds at start, once each, and has the host forget each capture the service took", async () => {
      signIn();
      accept();
      // One capture reached the outbox before the program stopped; one did not.
      LocalStore.setJson(Keys.outbox, [{ clientId: "j1", content: "进了队列", capturedAt: "2026-03-01T08:00:00.000Z", email: "", tries: 0 }]);
      bridge.journal = [journaled("j1", "进了队列"), journaled("j2", "只在日志里")];
      uninstall = installHostEventListener();
      await vi.advanceTimersByTimeAsync(0);
      expect(svc.to("POST /api/fragments").map((r) => (r.body as { clientId: string }).clientId)).toEqual(["j1", "j2"]);
      expect(bridge.journal).toEqual([]);
      expect(bridge.drops.flat().sort()).toEqual(["j1", "j2"]);
      expect(readOutbox()).toEqual([]);
    });

    it("keeps a capture in the journal while the service does not have it, with its time and account", async () => {
      signIn();  // svc answers 503
      bridge.journal = [journaled("j3", "离线时记的", "other@example.com")];
      uninstall = installHostEventListener();
      await vi.advanceTimersByTimeAsync(0);
      expect(readOutbox()).toEqual([expect.objectContaining({ clientId: "j3", capturedAt: "2026-03-01T08:00:00.000Z", email: "other@example.com" })]);
      expect(bridge.journal).toHaveLength(1);
      expect(bridge.drops).toEqual([]);
    });

    it("forgets a capture the service already has and one the user deleted", async () => {
      signIn();
      refill(store.fragments, [fragment("srv-old", { clientId: "j4" })]);
      bridge.journal = [journaled("j4", "早就收下了"), journaled("j5", "要删掉的")];
      uninstall = installHostEventListener();
      await vi.advanceTimersByTimeAsync(0);
      expect(bridge.drops).toEqual([["j4"]]);
      expect(deleteLocal("local-j5")).toBe(true);
      expect(bridge.journal).toEqual([]);
      expect(captures()).toBe(1);
    });
  });

  it("tells the host how many captures the service does not have yet, on every change", async () => {
    signIn();
    svc.on("POST /api/fragments", { status: 503, body: {} });
    uninstall = installHostEventListener();
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.counts).toEqual([0]);
    bridge.handlers.get("qlet:captured")!({ payload: { text: "一", mediaIds: [] } });
    bridge.handlers.get("qlet:captured")!({ payload: { text: "二", mediaIds: [] } });
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.counts).toEqual([0, 1, 2]);
    svc.on("POST /api/fragments", (r) => {
      const body = r.body as { clientId: string };
      return { status: 201, body: { fragment: fragment("s-" + body.clientId, { clientId: body.clientId }) } };
    });
    window.dispatchEvent(new Event("online"));
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.counts).toEqual([0, 1, 2, 1, 0]);
  });
});
