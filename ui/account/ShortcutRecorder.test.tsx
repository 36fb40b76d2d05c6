import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ShortcutRecorder } from "./ShortcutRecorder";

const listeners: (() => void)[] = [];
afterEach(() => {
  cleanup();
  listeners.splice(0).forEach((stop) => stop());
});

function renderRecorder() {
  const changed = vi.fn();
  window.addEventListener("qlet:hotkey-changed", changed);
  listeners.push(() => window.removeEventListener("qlet:hotkey-changed", changed));
  const view = render(<ShortcutRecorder />);
  const pill = () => view.getAllByRole("button")[0];
  const startRecording = () => {
    fireEvent.click(pill());
    expect(pill().textContent).toBe("按下新组合键…");
    expect(document.activeElement).toBe(pill());
  };
  return { ...view, pill, changed, startRecording };
}

describe("shortcut recorder row", () => {
  it("shows the default in its display form when nothing is stored", () => {
    const r = renderRecorder();
    expect(r.getByText("全局唤起快捷键")).toBeTruthy();
    expect(r.pill().textContent).toBe("Cmd + Shift + Space");
  });

  it.each([
    ["Ctrl+Cmd+K", { key: "k", ctrlKey: true, metaKey: true }, "Ctrl + Cmd + K"],
    ["F6 alone", { key: "F6" }, "F6"],
    ["Escape is stored, not a cancel", { key: "Escape" }, "Escape"],
    ["a lower-case letter", { key: "n", altKey: true }, "Alt + N"],
  ])("records %s", (_name, keys, shown) => {
    const r = renderRecorder();
    r.startRecording();
    fireEvent.keyDown(r.pill(), keys);
    expect(r.pill().textContent).toBe(shown);
    expect(localStorage.getItem("qlet.hotkey")).toBe(shown.replace(/ \+ /g, "+"));
    expect(r.changed).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["Shift alone", { key: "Shift", shiftKey: true }],
    ["Cmd+Space", { key: " ", metaKey: true }],
    ["Cmd+Tab", { key: "Tab", metaKey: true }],
  ])("ignores %s and keeps recording", (_name, keys) => {
    const r = renderRecorder();
    r.startRecording();
    const accepted = fireEvent.keyDown(r.pill(), keys);
    expect(accepted).toBe(false);
    expect(r.pill().textContent).toBe("按下新组合键…");
    expect(localStorage.getItem("qlet.hotkey")).toBeNull();
    expect(r.changed).not.toHaveBeenCalled();
  });

  it("returns to idle unchanged when the focus leaves", () => {
    localStorage.setItem("qlet.hotkey", "Ctrl+J");
    const r = renderRecorder();
    r.startRecording();
    fireEvent.blur(r.pill());
    expect(r.pill().textContent).toBe("Ctrl + J");
    expect(localStorage.getItem("qlet.hotkey")).toBe("Ctrl+J");
    expect(r.changed).not.toHaveBeenCalled();
  });
});
