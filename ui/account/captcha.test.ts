import { afterEach, describe, expect, it, vi } from "vitest";

async function freshCaptcha() {
  vi.resetModules();
  return import("./captcha");
}

const lastScript = () => [...document.head.querySelectorAll("script")].at(-1)!;

afterEach(() => {
  delete window.TencentCaptcha;
  document.head.querySelectorAll("script").forEach((s) => s.remove());
});

describe("reading the captcha's callback", () => {
  it.each([
    [{ ret: 0, ticket: "t", randstr: "r" }, { pass: { ticket: "t", randstr: "r" } }],
    [{ ret: 2 }, { closed: true }],
    [{ ret: 1, errorMessage: "频繁" }, { error: "安全验证没通过：频繁" }],
    [{ ret: 1 }, { error: "安全验证没通过，请再试一次" }],
    [{ ret: 0, ticket: "t" }, { error: "安全验证没通过，请再试一次" }],
  ])("%o → %o", async (result, outcome) => {
    const { readCaptchaResult } = await freshCaptcha();
    expect(readCaptchaResult(result)).toEqual(outcome);
  });
});

describe("loading the captcha script", () => {
  it("uses an existing captcha object without loading anything", async () => {
    const Existing = vi.fn();
    window.TencentCaptcha = Existing as never;
    const { loadCaptcha } = await freshCaptcha();
    await expect(loadCaptcha()).resolves.toBe(Existing);
    expect(document.head.querySelector("script")).toBeNull();
  });

  it("fails for good when the script loads without a captcha object", async () => {
    const { loadCaptcha } = await freshCaptcha();
    const first = loadCaptcha();
    lastScript().dispatchEvent(new Event("load"));
    await expect(first).rejects.toThrow("验证码脚本加载失败");
    await expect(loadCaptcha()).rejects.toThrow("验证码脚本加载失败");
    expect(document.head.querySelectorAll("script")).toHaveLength(1);
  });

  it("loads again after a network failure", async () => {
    const { loadCaptcha } = await freshCaptcha();
    const first = loadCaptcha();
    lastScript().dispatchEvent(new Event("error"));
    await expect(first).rejects.toThrow("验证码脚本加载失败，看看网络");
    const second = loadCaptcha();
    const Loaded = vi.fn();
    window.TencentCaptcha = Loaded as never;
    lastScript().dispatchEvent(new Event("load"));
    await expect(second).resolves.toBe(Loaded);
  });

  it("settles a run with the first decisive result only", async () => {
    let callback: (r: { ret: number; ticket?: string; randstr?: string }) => void = () => {};
    window.TencentCaptcha = class {
      constructor(_appId: string, cb: typeof callback) {
        callback = cb;
      }
      show() {
        callback({ ret: 0, ticket: "t1", randstr: "r1" });
        callback({ ret: 1 });
      }
    } as never;
    const { runCaptcha } = await freshCaptcha();
    await expect(runCaptcha("app")).resolves.toEqual({ pass: { ticket: "t1", randstr: "r1" } });
  });
});
