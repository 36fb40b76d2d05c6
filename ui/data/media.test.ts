import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renewMediaUrl, targetSize, uploadMedia } from "./media";
import { subscribe } from "./sync-status";
import { fakeService, signIn, type FakeService } from "./testing/fake-service";
import { fragment } from "./testing/fixtures";

let svc: FakeService;
beforeEach(() => {
  svc = fakeService();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("targetSize", () => {
  it.each([
    [4000, 3000, 2048, 1536],
    [3000, 4000, 1536, 2048],
    [1000, 1, 1000, 1],
    [10000, 1, 2048, 1],
    [2048, 2048, 2048, 2048],
    [5000, 3, 2048, 1],
  ])("%i × %i becomes %i × %i", (w, h, tw, th) => {
    expect(targetSize(w, h)).toEqual({ width: tw, height: th });
  });
});

describe("uploadMedia", () => {
  it("sends the raw file with its type and the bearer token; the id comes back as text", async () => {
    signIn("T");
    svc.on("POST /api/media", { body: { id: 42 } });
    const file = new File(["png-bytes"], "a.png", { type: "image/png" });
    expect(await uploadMedia(file)).toBe("42");
    expect(svc.requests[0].headers).toEqual({ "content-type": "image/png", authorization: "Bearer T" });
    expect(svc.fetch.mock.calls[0][1]?.body).toBe(file);
  });

  it("uses application/octet-stream for a file without a type", async () => {
    svc.on("POST /api/media", { body: { id: "m1" } });
    await uploadMedia(new Blob(["x"]));
    expect(svc.requests[0].headers["content-type"]).toBe("application/octet-stream");
  });

  it.each([
    ["the service's text", { status: 413, body: { error: "图片太大" } }, "图片太大"],
    ["the status without one", { status: 500, raw: "oops" }, "HTTP 500"],
    ["a 2xx without id", { status: 200, body: {} }, "HTTP 200"],
  ])("raises with %s", async (_n, reply, message) => {
    svc.on("POST /api/media", reply);
    await expect(uploadMedia(new Blob(["x"]))).rejects.toThrow(message);
  });

  it("aborts after 60 s, the body included", async () => {
    vi.useFakeTimers();
    svc.on("POST /api/media", { body: { id: "m" }, bodyDelayMs: 90000 });
    const pending = uploadMedia(new Blob(["x"])).catch((e) => e);
    await vi.advanceTimersByTimeAsync(60000);
    expect((await pending).name).toBe("AbortError");
  });
});

describe("renewMediaUrl", () => {
  function setup() {
    const frag = fragment("f1", { attachments: [{ id: "a1", kind: "image", url: "http://old" }] });
    const img = document.createElement("img");
    const statuses = vi.fn();
    const off = subscribe(statuses);
    return { frag, img, statuses, off };
  }

  it("swaps in the fresh address, points the image at it and publishes", async () => {
    const { frag, img, statuses, off } = setup();
    svc.on("POST /api/media/refresh", { body: { items: [{ id: "other", url: "http://x" }, { id: "a1", url: "http://new/a1" }] } });
    await renewMediaUrl(frag, "a1", img);
    off();
    expect(svc.requests[0].body).toEqual({ ids: ["a1"] });
    expect(frag.attachments![0].url).toBe("http://new/a1");
    expect(img.src).toBe("http://new/a1");
    expect(statuses).toHaveBeenCalledTimes(1);
  });

  it("asks at most once per image element", async () => {
    const { frag, img, off } = setup();
    svc.on("POST /api/media/refresh", { status: 500, body: {} });
    await renewMediaUrl(frag, "a1", img);
    await renewMediaUrl(frag, "a1", img);
    off();
    expect(svc.requests).toHaveLength(1);
  });

  it.each([
    ["an answer without url for the id", { body: { items: [{ id: "a1" }, { id: "a2", url: "http://a2" }] } }],
    ["a failed request", { status: 503, body: {} }],
  ])("changes nothing on %s", async (_n, reply) => {
    const { frag, img, statuses, off } = setup();
    svc.on("POST /api/media/refresh", reply);
    await renewMediaUrl(frag, "a1", img);
    off();
    expect(frag.attachments![0].url).toBe("http://old");
    expect(img.getAttribute("src")).toBeNull();
    expect(statuses).not.toHaveBeenCalled();
  });
});
