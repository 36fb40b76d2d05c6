import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "./local-store";
import type { OutboxEntry } from "./records";
import {
  ServiceError,
  captchaConfig,
  correctFragment,
  deviceName,
  ensureDeviceId,
  fetchDelta,
  fetchEntityHistory,
  fetchFragments,
  loginWithCode,
  reportFolderUsage,
  requestJson,
  sendCapture,
  setServiceBaseUrl,
  signOut,
} from "./service";
import { BASE, fakeService, never, signIn, type FakeService } from "./testing/fake-service";

let svc: FakeService;
beforeEach(() => {
  svc = fakeService();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const entry: OutboxEntry = { clientId: "c1", content: "hi", capturedAt: "2026-01-01T00:00:00.000Z", email: "", tries: 0 };

describe("requestJson", () => {
  it("does not double the slash of a base URL ending in /", async () => {
    setServiceBaseUrl(BASE + "/");
    svc.on("GET /api/me", { body: {} });
    await requestJson("GET", "/api/me");
    expect(svc.requests[0].url).toBe(BASE + "/api/me");
  });

  it("sends content-type on a GET without body, and the bearer token when stored", async () => {
    signIn("T");
    svc.on("GET /api/me", { body: { userId: "u" } });
    expect(await requestJson("GET", "/api/me")).toEqual({ userId: "u" });
    expect(svc.requests[0].headers).toMatchObject({ "content-type": "application/json", authorization: "Bearer T" });
    expect(svc.requests[0].body).toBeUndefined();
  });

  it("reads the token at every request: after another window signed out, none is sent", async () => {
    signIn("T");
    svc.on("GET /api/me", { body: {} });
    await requestJson("GET", "/api/me");
    LocalStore.remove(Keys.token);
    await requestJson("GET", "/api/me");
    expect(svc.requests[1].headers.authorization).toBeUndefined();
  });

  it("sends an empty object as {}", async () => {
    svc.on("POST /api/me/delete", { body: {} });
    await requestJson("POST", "/api/me/delete", {});
    expect(svc.fetch.mock.calls[0][1]?.body).toBe("{}");
  });

  it.each([
    ["service error text", { status: 400, body: { error: "号码不对" } }, "号码不对", 400, false],
    ["no error text", { status: 500, body: {} }, "HTTP 500", 500, false],
    ["needVerify on any status", { status: 403, body: { error: "需要验证", needVerify: true } }, "需要验证", 403, true],
    ["needVerify not exactly true", { status: 403, body: { needVerify: "yes" } }, "HTTP 403", 403, false],
    ["an error page that is not JSON", { status: 502, raw: "<html>bad gateway</html>" }, "HTTP 502", 502, false],
  ])("a failure status raises a ServiceError: %s", async (_n, reply, message, status, needVerify) => {
    svc.on("GET /api/me", reply);
    const error = await requestJson("GET", "/api/me").catch((e) => e);
    expect(error).toBeInstanceOf(ServiceError);
    expect(error).toMatchObject({ message, status, needVerify });
  });

  it("fails a 2xx whose body is not JSON with the parser's error", async () => {
    svc.on("GET /api/me", { raw: "not json" });
    const error = await requestJson("GET", "/api/me").catch((e) => e);
    expect(error).toBeInstanceOf(SyntaxError);
  });

  it("reads an empty success body as null", async () => {
    svc.on("DELETE /api/memos/m1", { status: 204 });
    expect(await requestJson("DELETE", "/api/memos/m1")).toBeNull();
  });

  it("raises the time-out text when the head does not arrive in time", async () => {
    vi.useFakeTimers();
    svc.on("GET /api/fragments", never);
    const pending = fetchFragments().catch((e) => e);
    await vi.advanceTimersByTimeAsync(7999);
    expect(svc.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    const error = await pending;
    expect(error).toBeInstanceOf(ServiceError);
    expect(error.message).toBe("连接超时，请检查网络后重试");
    expect(error.status).toBeUndefined();
  });

  it("does not time out while the body is still arriving", async () => {
    vi.useFakeTimers();
    svc.on("GET /api/fragments", { body: [{ id: "f" }], bodyDelayMs: 20000 });
    const pending = fetchFragments();
    await vi.advanceTimersByTimeAsync(20000);
    expect(await pending).toEqual([{ id: "f" }]);
  });

  it("passes any other transport failure through unchanged", async () => {
    const failure = new TypeError("Failed to fetch");
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(failure));
    await expect(requestJson("GET", "/api/me", undefined, 5000)).rejects.toBe(failure);
  });
});

describe("capture send", () => {
  it("returns auth at once without a token, sending nothing", async () => {
    expect(await sendCapture(entry)).toEqual({ ok: false, reason: "auth", error: "未登录" });
    expect(svc.requests).toHaveLength(0);
  });

  it("sends the capture body without a source and with media ids as attachments", async () => {
    signIn();
    svc.on("POST /api/fragments", { body: { fragment: { id: "f1" }, reminder: { what: "x" }, duplicate: 1 } });
    const result = await sendCapture({ ...entry, mediaIds: ["m1"] });
    expect(result).toEqual({ ok: true, fragment: { id: "f1" }, reminder: { what: "x" }, duplicate: true });
    expect(svc.requests[0].body).toEqual({
      content: "hi",
      channel: "hotkey",
      clientId: "c1",
      capturedAt: entry.capturedAt,
      attachments: ["m1"],
    });
  });

  it("omits attachments when there are no media ids", async () => {
    signIn();
    svc.on("POST /api/fragments", { body: { fragment: { id: "f1" } } });
    await sendCapture(entry);
    expect(svc.requests[0].body).not.toHaveProperty("attachments");
    expect(svc.requests[0].body).not.toHaveProperty("sourceApp");
  });

  it.each([
    [503, { error: "维护中" }, "network", "维护中"],
    [500, undefined, "network", "HTTP 500"],
    [422, { error: "内容太长" }, "rejected", "内容太长"],
    [410, { error: "这条记录已经删除了" }, "deleted", "这条记录已经删除了"],
    [400, {}, "rejected", "HTTP 400"],
    [429, {}, "network", "HTTP 429"],
    [408, {}, "network", "HTTP 408"],
    [401, { error: "请重新登录" }, "auth", "请重新登录"],
    [200, { ok: true }, "network", "HTTP 200"],
    [201, "garbage", "network", "HTTP 201"],
  ])("status %i is classified", async (status, body, reason, error) => {
    signIn();
    svc.on("POST /api/fragments", typeof body === "string" ? { status, raw: body } : { status, body });
    expect(await sendCapture(entry)).toEqual({ ok: false, reason, error });
  });

  it("counts a transport failure and the 60 s time-out as network", async () => {
    signIn();
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("Failed to fetch")));
    expect(await sendCapture(entry)).toEqual({ ok: false, reason: "network", error: "Failed to fetch" });

    svc = fakeService();
    vi.useFakeTimers();
    svc.on("POST /api/fragments", { body: { fragment: { id: "f" } }, bodyDelayMs: 70000 });
    const pending = sendCapture(entry);
    await vi.advanceTimersByTimeAsync(60000);
    expect(await pending).toEqual({ ok: false, reason: "network", error: "连接超时，请检查网络后重试" });
  });
});

describe("paths and special calls", () => {
  it("percent-encodes ids in paths; well-formed ids stay unchanged", async () => {
    svc.on("GET /api/entities/e-1/history", { body: {} });
    svc.on("GET /api/entities/a%2F..%2Fb%3Fx/history", { body: {} });
    await fetchEntityHistory("e-1");
    await fetchEntityHistory("a/../b?x");
    expect(svc.requests.map((r) => r.path)).toEqual([
      "/api/entities/e-1/history",
      "/api/entities/a%2F..%2Fb%3Fx/history",
    ]);
  });

  it("asks for a sync after a confirmed mutation only", async () => {
    const syncs = vi.fn();
    window.addEventListener("qlet:sync-now", syncs);
    svc.on("POST /api/fragments/f1/corrections", { body: { fragment: { id: "f1", summary: "新" } } });
    svc.on("POST /api/fragments/f2/corrections", { status: 500, body: {} });
    expect(await correctFragment("f1", { field: "summary", newValue: "新" })).toEqual({ id: "f1", summary: "新" });
    await correctFragment("f2", { field: "summary", newValue: "新" }).catch(() => {});
    window.removeEventListener("qlet:sync-now", syncs);
    expect(syncs).toHaveBeenCalledTimes(1);
  });

  it("asks for the delta since the given revision", async () => {
    svc.on("GET /api/sync", { body: { rev: 3 } });
    await fetchDelta(7);
    expect(svc.requests[0].path).toBe("/api/sync?since=7");
  });

  it("reports folder usage only when signed in and ignores its failure", async () => {
    svc.on("POST /api/folders/d1/usage", { status: 500 });
    reportFolderUsage("d1", "view");
    expect(svc.requests).toHaveLength(0);
    signIn();
    reportFolderUsage("d1", "open");
    await vi.waitFor(() => expect(svc.requests).toHaveLength(1));
    expect(svc.requests[0].body).toEqual({ kind: "open" });
  });

  it("signs out at once, telling the service with only the bearer header", async () => {
    signIn("T");
    LocalStore.set(Keys.outbox, "[]");
    svc.on("POST /api/auth/logout", never);
    signOut();
    expect(LocalStore.get(Keys.token)).toBeNull();
    expect(LocalStore.get(Keys.email)).toBeNull();
    expect(LocalStore.get(Keys.outbox)).toBe("[]");
    expect(svc.requests[0].headers).toEqual({ authorization: "Bearer T" });
    expect(svc.fetch.mock.calls[0][1]?.body).toBeUndefined();
  });

  it("asks the captcha config once per page, a failure meaning no captcha", async () => {
    svc.on("GET /api/auth/captcha-config", { status: 500 });
    expect(await captchaConfig()).toBeNull();
    expect(await captchaConfig()).toBeNull();
    expect(svc.to("GET /api/auth/captcha-config")).toHaveLength(1);
  });

  it("stores the token and the phone identifier after a code sign-in", async () => {
    svc.on("POST /api/auth/login-code", { body: { token: { token: "NEW" }, isNew: true } });
    expect(await loginWithCode("phone", "138 0013 8000", "123456")).toEqual({ isNew: true });
    expect(svc.requests[0].body).toMatchObject({ kind: "phone", target: "13800138000", agree: true, deviceName: "Web" });
    expect(LocalStore.get(Keys.token)).toBe("NEW");
    expect(LocalStore.get(Keys.email)).toBe("+8613800138000");
  });
});

describe("identity", () => {
  it("makes the device id once and reuses it", () => {
    const id = ensureDeviceId();
    expect(id).toMatch(/^web-[0-9a-z]{8}$/);
    expect(ensureDeviceId()).toBe(id);
  });

  // The desktop program (host bridge present) names its system, never "Mac" by default.
  it.each([
    ["Mozilla/5.0 (Linux; ANDROID 14)", false, "Android"],
    ["Mozilla/5.0 (X11; Linux x86_64)", false, "Web"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)", false, "Web"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", true, "Linux"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", true, "Mac"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", true, "Windows"],
  ])("names the device from %s (host: %s)", (ua, host, name) => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue(ua);
    if (host) (window as { __QLET_HOST__?: unknown }).__QLET_HOST__ = {};
    try {
      expect(deviceName()).toBe(name);
    } finally {
      delete (window as { __QLET_HOST__?: unknown }).__QLET_HOST__;
      vi.restoreAllMocks();
    }
  });
});
