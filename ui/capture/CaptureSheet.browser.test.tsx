import "../styles/app.css";
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { CaptureSheet } from "./CaptureSheet";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

function captured() {
  const details: unknown[] = [];
  const on = (e: Event) => details.push((e as CustomEvent).detail);
  window.addEventListener("qlet:capture", on);
  return { details, stop: () => window.removeEventListener("qlet:capture", on) };
}

describe("in-page capture sheet", () => {
  const sheet = (view: ReturnType<typeof render>) => view.getByTestId("capture-sheet");
  const isOpen = (view: ReturnType<typeof render>) => !sheet(view).classList.contains("hidden");

  it("toggles on the stored shortcut, closes on Escape and keeps unsent text", async () => {
    localStorage.setItem("qlet.hotkey", "Ctrl+Shift+K");
    const view = render(<CaptureSheet />);
    expect(isOpen(view)).toBe(false);
    await userEvent.keyboard("{Control>}{Shift>}K{/Shift}{/Control}");
    await vi.waitFor(() => expect(isOpen(view)).toBe(true));
    const editor = view.getByRole("textbox");
    await vi.waitFor(() => expect(document.activeElement).toBe(editor));
    await userEvent.keyboard("draft");
    await userEvent.keyboard("{Escape}");
    await vi.waitFor(() => expect(isOpen(view)).toBe(false));
    await userEvent.keyboard("{Control>}{Shift>}K{/Shift}{/Control}");
    await vi.waitFor(() => expect(isOpen(view)).toBe(true));
    expect(editor.textContent).toBe("draft");
    await userEvent.keyboard("{Control>}{Shift>}K{/Shift}{/Control}");
    await vi.waitFor(() => expect(isOpen(view)).toBe(false));
  });

  it("queues every send, confirms, and closes 720 ms after the last one", async () => {
    const events = captured();
    try {
      const view = render(<CaptureSheet />);
      await userEvent.keyboard("{Meta>}{Shift>}{Space}{/Shift}{/Meta}");
      await vi.waitFor(() => expect(isOpen(view)).toBe(true));
      vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
      const editor = view.getByRole("textbox");
      editor.focus();
      await userEvent.keyboard("one{Control>}{Enter}{/Control}");
      expect(view.getByRole("status").textContent).toBe("已记下 · 稍后自动整理");
      vi.advanceTimersByTime(500);
      await userEvent.keyboard("two{Control>}{Enter}{/Control}");
      expect(events.details).toEqual([
        { text: "one", mediaIds: [] },
        { text: "two", mediaIds: [] },
      ]);
      vi.advanceTimersByTime(719);
      expect(isOpen(view)).toBe(true);
      vi.advanceTimersByTime(1);
      await vi.waitFor(() => expect(isOpen(view)).toBe(false));
    } finally {
      events.stop();
    }
  });

  it("shows a newly recorded shortcut", async () => {
    const view = render(<CaptureSheet />);
    expect(view.getByText("Super + Shift + Space")).toBeTruthy();
    localStorage.setItem("qlet.hotkey", "F6");
    window.dispatchEvent(new CustomEvent("qlet:hotkey-changed"));
    await vi.waitFor(() => expect(view.getByText("F6")).toBeTruthy());
  });

  it("closes on a click on the backdrop", async () => {
    const view = render(<CaptureSheet />);
    await userEvent.keyboard("{Meta>}{Shift>}{Space}{/Shift}{/Meta}");
    await vi.waitFor(() => expect(isOpen(view)).toBe(true));
    await userEvent.click(document.body, { position: { x: 5, y: 5 } });
    await vi.waitFor(() => expect(isOpen(view)).toBe(false));
  });
});
