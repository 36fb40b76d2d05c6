import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The desktop bridge: what the page emits, and the host's status events played by the test.
const bridge = vi.hoisted(() => ({
  emitted: [] as { event: string; payload: unknown }[],
  handlers: new Map<string, (e: { payload: unknown }) => void>(),
}));
vi.mock("../data/host", () => ({
  hasHostBridge: () => true,
  emit: async (event: string, payload: unknown) => {
    bridge.emitted.push({ event, payload });
  },
  listen: async (event: string, handler: (e: { payload: unknown }) => void) => {
    bridge.handlers.set(event, handler);
    return () => bridge.handlers.delete(event);
  },
}));

import { watchHotkeyStatus, type HotkeyStatus } from "../data/hotkey-status";
import { serviceLine, ShortcutRecorder, statusNotice } from "./ShortcutRecorder";

beforeEach(() => {
  bridge.emitted = [];
  localStorage.clear();
});
afterEach(cleanup);

describe("statusNotice", () => {
  it.each<[string, HotkeyStatus, string | null]>([
    ["a combination with modifiers", { text: "Ctrl+Alt+K", ok: true, reason: "", active: "Ctrl+Alt+K" }, null],
    ["a key alone", { text: "F6", ok: true, reason: "", active: "F6" }, "F6 没有修饰键：在别的程序里按它也会弹出速记窗，这个键不会再传给那个程序"],
    ["taken", { text: "Ctrl+K", ok: false, reason: "taken", active: "Ctrl+J" }, "Ctrl + K 已被别的程序占用，没有换上；仍在用 Ctrl + J"],
    ["no key makes it", { text: "F13", ok: false, reason: "no-key", active: "Ctrl+J" }, "键盘上没有能按出 F13 的键，没有换上；仍在用 Ctrl + J"],
    ["refused, nothing left", { text: "Ctrl+K", ok: false, reason: "other", active: null }, "系统没有接受 Ctrl + K；现在没有全局快捷键，可以从托盘打开速记窗"],
  ])("%s", (_name, status, notice) => {
    expect(statusNotice(status)).toBe(notice);
  });
});

describe("what the row says about the desktop's answer and the service", () => {
  const base: HotkeyStatus = { text: "Ctrl+K", ok: true, reason: "", active: "Ctrl+K" };
  it.each<[string, HotkeyStatus, string | null, string | null]>([
    ["an older host says nothing of the service", base, null, null],
    ["an X11 session", { ...base, service: "x11" }, null, "X11：快捷键由 X11 按键抓取提供。"],
    [
      "the XWayland fallback",
      { ...base, service: "xwayland" },
      null,
      "Wayland：桌面没有提供全局快捷键门户，改用 X11（XWayland）按键抓取，只在 X11 程序的窗口在前台时有效。",
    ],
    [
      "the portal, waiting for the user",
      { ...base, ok: false, active: null, service: "portal", pending: true },
      "等待桌面确认 Ctrl + K：请在桌面弹出的对话框里确认这个快捷键",
      "Wayland：快捷键通过桌面的全局快捷键门户注册，桌面可能弹出对话框请你确认。",
    ],
    [
      "the portal, bound to the keys the desktop shows",
      { ...base, service: "portal", trigger: "Ctrl+Alt+K" },
      null,
      "Wayland：快捷键通过桌面的全局快捷键门户注册，桌面可能弹出对话框请你确认。桌面显示的按键：Ctrl+Alt+K",
    ],
    [
      "the portal, not confirmed",
      { ...base, ok: false, reason: "declined", active: "Ctrl+J", service: "portal" },
      "没有在桌面的对话框里确认 Ctrl + K，没有换上；仍在用 Ctrl + J",
      "Wayland：快捷键通过桌面的全局快捷键门户注册，桌面可能弹出对话框请你确认。",
    ],
  ])("%s", (_name, status, notice, line) => {
    expect(statusNotice(status)).toBe(notice);
    expect(serviceLine(status)).toBe(line);
  });
});

describe("the recorder with the desktop host", () => {
  async function recordCtrlK() {
    const view = render(<ShortcutRecorder />);
    await act(async () => {});
    fireEvent.click(view.getAllByRole("button")[0]);
    expect(bridge.emitted).toContainEqual({ event: "qlet:hotkey-recording", payload: true });
    fireEvent.keyDown(view.getAllByRole("button")[0], { key: "k", ctrlKey: true });
    return view;
  }
  const hostSays = (status: HotkeyStatus) => act(() => bridge.handlers.get("qlet:hotkey-status")!({ payload: status }));

  it("says when the host could not take the combination, and keeps the one in force", async () => {
    localStorage.setItem("qlet.hotkey", "Ctrl+J");
    const view = await recordCtrlK();
    expect(localStorage.getItem("qlet.hotkey")).toBe("Ctrl+K");
    hostSays({ text: "Ctrl+K", ok: false, reason: "taken", active: "Ctrl+J" });
    expect(view.getByRole("status").textContent).toBe("Ctrl + K 已被别的程序占用，没有换上；仍在用 Ctrl + J");
    expect(view.getAllByRole("button")[0].textContent).toBe("Ctrl + J");
    expect(localStorage.getItem("qlet.hotkey")).toBe("Ctrl+J");
  });

  it("shows what the host said at start, before the row was drawn", async () => {
    localStorage.setItem("qlet.hotkey", "Ctrl+Alt+J");
    watchHotkeyStatus();
    await act(async () => {});
    hostSays({ text: "Ctrl+Alt+J", ok: false, reason: "taken", active: "Cmd+Shift+Space" });
    const view = render(<ShortcutRecorder />);
    expect(view.getByRole("status").textContent).toBe("Ctrl + Alt + J 已被别的程序占用，没有换上；仍在用 Cmd + Shift + Space");
    expect(localStorage.getItem("qlet.hotkey")).toBe("Cmd+Shift+Space");
  });

  it("ignores a status for another combination, and ends the rest when the focus leaves", async () => {
    const view = render(<ShortcutRecorder />);
    await act(async () => {});
    const relayed = vi.fn();
    window.addEventListener("qlet:hotkey-changed", relayed);
    fireEvent.click(view.getAllByRole("button")[0]);
    fireEvent.blur(view.getAllByRole("button")[0]);
    expect(relayed).toHaveBeenCalledTimes(1);
    window.removeEventListener("qlet:hotkey-changed", relayed);
    hostSays({ text: "Ctrl+Q", ok: false, reason: "taken", active: null });
    expect(view.queryByRole("status")).toBeNull();
  });
});
