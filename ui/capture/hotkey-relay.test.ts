import { describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({ present: true, emit: vi.fn(async () => {}), listened: [] as string[] }));
vi.mock("../data/host", () => ({
  hasHostBridge: () => host.present,
  emit: host.emit,
  listen: async (event: string) => {
    host.listened.push(event);
    return () => {};
  },
}));

import { startHotkeyRelay } from "./hotkey-relay";

describe("hotkey relay to the host", () => {
  it("sends the stored combination at start and after every change, until stopped", () => {
    const stop = startHotkeyRelay();
    expect(host.emit).toHaveBeenLastCalledWith("qlet:hotkey-changed", "Cmd+Shift+Space");
    // It listens for the host's answer before the first combination goes out.
    expect(host.listened).toEqual(["qlet:hotkey-status"]);
    localStorage.setItem("qlet.hotkey", "Ctrl+Alt+N");
    window.dispatchEvent(new CustomEvent("qlet:hotkey-changed"));
    expect(host.emit).toHaveBeenLastCalledWith("qlet:hotkey-changed", "Ctrl+Alt+N");
    stop();
    window.dispatchEvent(new CustomEvent("qlet:hotkey-changed"));
    expect(host.emit).toHaveBeenCalledTimes(2);
  });

  it("does nothing without the host bridge", () => {
    host.present = false;
    host.emit.mockClear();
    startHotkeyRelay();
    window.dispatchEvent(new CustomEvent("qlet:hotkey-changed"));
    expect(host.emit).not.toHaveBeenCalled();
  });
});
