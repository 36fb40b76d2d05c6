import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "./local-store";
import { fakeService, signIn, type FakeService } from "./testing/fake-service";
import { fragment } from "./testing/fixtures";

let svc: FakeService;

// Each test boots a fresh page: new modules, new store, new scheduler. The
// listeners a boot adds are taken off after the test, so an earlier page's
// scheduler never answers a later test's events.
const booted: { target: EventTarget; type: string; listener: EventListenerOrEventListenerObject | null }[] = [];
function recordListeners(target: Window | Document) {
  const add = target.addEventListener.bind(target);
  vi.spyOn(target, "addEventListener").mockImplementation((type, listener, options) => {
    booted.push({ target, type, listener });
    add(type, listener, options);
  });
}

async function freshPage(search = "") {
  vi.resetModules();
  recordListeners(window);
  recordListeners(document);
  history.replaceState(null, "", "/index.html" + search);
  document.body.innerHTML = '<div id="boot">Quillet</div><div id="root"></div>';
  const { isCaptureWindow } = await import("./window-kind");
  const { bootCaptureWindow } = await import("./boot");
  const { bootMainWindow } = await import("./main-boot");
  const { store } = await import("./store");
  // The root is drawn before the indicator goes.
  const render = vi.fn(() => expect(document.getElementById("boot")).not.toBeNull());
  // What the page's entry does: the address decides which window boots.
  const boot = () => (isCaptureWindow() ? bootCaptureWindow(render) : bootMainWindow(render));
  return { boot, store, render };
}

function serveCollections(fragments = [fragment("srv")]) {
  svc
    .on("GET /api/fragments", { body: fragments })
    .on("GET /api/topics", { body: [] })
    .on("GET /api/folders", { body: [] })
    .on("GET /api/entities", { body: [] })
    .on("GET /api/digests", { body: [] })
    .on("GET /api/insights", { body: { enabled: false, items: [] } })
    .on("GET /api/usage", { body: {} })
    .on("GET /api/memos", { body: [] })
    .on("GET /api/fragments/pending", { body: { fragments: [] } });
}

beforeEach(() => {
  vi.useFakeTimers();
  svc = fakeService();
});
afterEach(() => {
  for (const { target, type, listener } of booted.splice(0)) target.removeEventListener(type, listener);
  vi.restoreAllMocks();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  history.replaceState(null, "", "/");
});

describe("page boot", () => {
  it.each([
    ["?capture=1", true],
    ["?capture", true],
    ["?x=1&capture=0", true],
    ["", false],
    ["?captured=1", false],
  ])("the address %j is the capture window: %s", async (search, capture) => {
    const { isCaptureWindow } = await import("./window-kind");
    expect(isCaptureWindow(search)).toBe(capture);
  });

  it("the capture window draws its root and nothing else", async () => {
    signIn();
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "x", capturedAt: "t", email: "", tries: 0 }]);
    LocalStore.setJson("qlet.cache.v1:a@example.com", { rev: 4, savedAt: "x", fragments: [fragment("cached")] });
    const { boot, store, render } = await freshPage("?capture=1");
    await boot();
    await vi.advanceTimersByTimeAsync(60000);
    expect(render).toHaveBeenCalledTimes(1);
    expect(document.getElementById("boot")).toBeNull();
    expect(store.fragments).toEqual([]);
    expect(svc.requests).toHaveLength(0);
    expect(LocalStore.get(Keys.device)).toMatch(/^web-/);
  });

  it("the main window with a snapshot draws at once, then syncs", async () => {
    signIn();
    LocalStore.setJson("qlet.cache.v1:a@example.com", { rev: 4, savedAt: "x", fragments: [fragment("cached")] });
    svc.on("GET /api/sync", { body: { puts: [], dels: [], rev: 5 } });
    svc.on("GET /api/fragments/pending", { body: { fragments: [] } });
    const { boot, store, render } = await freshPage();
    await boot();
    expect(render).toHaveBeenCalledTimes(1);
    expect(store.fragments.map((f) => f.id)).toEqual(["cached"]);
    expect(document.getElementById("boot")).toBeNull();
    await vi.advanceTimersByTimeAsync(0);
    expect(svc.to("GET /api/sync")[0].path).toBe("/api/sync?since=4");
  });

  it("the main window without a snapshot refreshes before drawing", async () => {
    signIn();
    serveCollections();
    const { boot, store, render } = await freshPage();
    await boot();
    expect(store.fragments.map((f) => f.id)).toEqual(["srv"]);
    expect(render).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(60000);
    expect(svc.to("GET /api/sync")).toHaveLength(0);
  });

  it.each([
    ["main", 1, ""],
    ["capture", 0, "?capture=1"],
  ])("the %s window taking the focus a minute later syncs %i times", async (_w, calls, search) => {
    signIn();
    serveCollections();
    svc.on("GET /api/sync", { body: { rev: 1 } });
    const { boot } = await freshPage(search);
    await boot();
    await vi.advanceTimersByTimeAsync(60000);
    window.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(0);
    expect(svc.to("GET /api/sync")).toHaveLength(calls);
  });

  it("a failed boot refresh draws anyway and retries through the scheduler after 5 s", async () => {
    signIn();
    serveCollections();
    svc.on("GET /api/memos", { status: 503, body: {} });
    svc.on("GET /api/sync", { body: { rev: 1 } });
    const { boot, render } = await freshPage();
    await boot();
    expect(render).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(4999);
    expect(svc.to("GET /api/sync")).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(svc.to("GET /api/sync")).toHaveLength(1);
  });

  it("an expired sign-in at boot is not acted on", async () => {
    signIn();
    serveCollections();
    svc.on("GET /api/topics", { status: 401, body: { error: "登录已过期" } });
    const { boot } = await freshPage();
    await boot();
    await vi.advanceTimersByTimeAsync(10000);
    expect(LocalStore.get(Keys.token)).toBe("tok-1");
    expect(svc.to("GET /api/sync")).toHaveLength(0);
  });

  it("signed out: draws the app, sends nothing, still shows queued captures", async () => {
    LocalStore.setJson(Keys.outbox, [{ clientId: "c1", content: "x", capturedAt: "t", email: "", tries: 0 }]);
    const { boot, store, render } = await freshPage();
    await boot();
    expect(render).toHaveBeenCalledTimes(1);
    expect(svc.requests).toHaveLength(0);
    expect(store.fragments.map((f) => f.id)).toEqual(["local-c1"]);
  });
});
