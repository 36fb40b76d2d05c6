import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PageEvent } from "../data/protocol";
import { readHotkey } from "../shared/hotkey";
import { EmptyPanel } from "./EmptyPanel";

afterEach(cleanup);

describe("screens not built yet", () => {
  it("the settings panel already records a new capture shortcut and tells the host relay", () => {
    const changed = vi.fn();
    window.addEventListener(PageEvent.hotkeyChanged, changed);
    render(<EmptyPanel screen="settings" />);
    fireEvent.click(screen.getByRole("button", { name: /Shift/ }));
    fireEvent.keyDown(screen.getByRole("button", { name: "按下新组合键…" }), { key: "k", ctrlKey: true, altKey: true });
    expect(readHotkey()).toBe("Ctrl+Alt+K");
    expect(changed).toHaveBeenCalledTimes(1);
    window.removeEventListener(PageEvent.hotkeyChanged, changed);
  });

  it("other panels only name themselves", () => {
    render(<EmptyPanel screen="topics" />);
    expect(screen.getByRole("heading").textContent).toBe("主题");
    expect(screen.queryByText("全局唤起快捷键")).toBeNull();
  });
});
