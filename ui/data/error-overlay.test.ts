import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installErrorOverlay, showPageError } from "./error-overlay";

let uninstall: () => void;
beforeEach(() => {
  uninstall = installErrorOverlay();
});
afterEach(() => {
  uninstall();
  document.getElementById("qlet-err")?.remove();
});

const overlay = () => document.getElementById("qlet-err");

function uncaught(error: unknown, message = "") {
  window.dispatchEvent(new ErrorEvent("error", { error, message }));
}

function rejection(reason: unknown) {
  const event = new Event("unhandledrejection") as Event & { reason: unknown };
  event.reason = reason;
  window.dispatchEvent(event);
}

describe("error overlay", () => {
  it("shows an uncaught error's message as text, never as markup", () => {
    uncaught(new Error("<img src=x onerror=alert(1)>坏了"));
    expect(overlay()?.textContent).toBe("页面出错了：<img src=x onerror=alert(1)>坏了");
    expect(overlay()?.querySelector("img")).toBeNull();
    expect(overlay()?.style).toMatchObject({ position: "fixed", zIndex: "99999", bottom: "16px", left: "12px" });
  });

  it.each([
    ["no message at all", undefined, "", "页面出错了：未知错误"],
    ["only the event's message", undefined, "Script error.", "页面出错了：Script error."],
  ])("words an error with %s", (_n, error, message, text) => {
    uncaught(error, message);
    expect(overlay()?.textContent).toBe(text);
  });

  it("keeps the first error; later errors change nothing", () => {
    uncaught(new Error("第一"));
    uncaught(new Error("第二"));
    expect(document.querySelectorAll("#qlet-err")).toHaveLength(1);
    expect(overlay()?.textContent).toBe("页面出错了：第一");
  });

  it("a rejection before any uncaught error shows nothing", () => {
    rejection(new Error("悄悄失败"));
    expect(overlay()).toBeNull();
  });

  it.each([
    ["an error", new Error("x".repeat(200)), "页面出错了：" + "x".repeat(120)],
    ["a plain value", 404, "页面出错了：404"],
    ["an object with a message", { message: "对象" }, "页面出错了：对象"],
  ])("a later rejection of %s replaces the text, cut to 120 characters", (_n, reason, text) => {
    uncaught(new Error("先"));
    rejection(reason);
    expect(overlay()?.textContent).toBe(text);
  });

  it("shows a failure the page reports itself, unless an error is already shown", () => {
    showPageError(new TypeError("Importing a module script failed."));
    expect(overlay()?.textContent).toBe("页面出错了：Importing a module script failed.");
    showPageError(new Error("后来的"));
    expect(document.querySelectorAll("#qlet-err")).toHaveLength(1);
    expect(overlay()?.textContent).toBe("页面出错了：Importing a module script failed.");
  });
});
