import "../styles/app.css";
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { NarrowQuickSheet } from "./NarrowQuickSheet";

const outbox = vi.hoisted(() => ({ createCapture: vi.fn() }));
vi.mock("../data/outbox", () => outbox);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  outbox.createCapture.mockReset();
});

describe("narrow quick sheet", () => {
  function renderQuick() {
    const onClose = vi.fn();
    const view = render(<NarrowQuickSheet open onClose={onClose} />);
    const field = view.getByPlaceholderText("想到什么，随手扔进来…") as HTMLTextAreaElement;
    return { ...view, onClose, field, button: () => view.getByRole("button") };
  }

  it("takes the trimmed text once, says so, then closes and empties the field", async () => {
    const q = renderQuick();
    await userEvent.fill(q.field, "  call mum  ");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await userEvent.click(q.button());
    await userEvent.click(q.button());
    expect(outbox.createCapture).toHaveBeenCalledTimes(1);
    expect(outbox.createCapture).toHaveBeenCalledWith("call mum");
    expect(q.button().textContent).toBe("已收下");
    vi.advanceTimersByTime(720);
    await vi.waitFor(() => expect(q.onClose).toHaveBeenCalledTimes(1));
    await vi.waitFor(() => expect(q.field.value).toBe(""));
  });

  it("ignores an empty field and closes on the backdrop", async () => {
    const q = renderQuick();
    await userEvent.fill(q.field, "   ");
    await userEvent.click(q.button());
    expect(outbox.createCapture).not.toHaveBeenCalled();
    await userEvent.click(q.getByTestId("quick-sheet-backdrop"), { position: { x: 5, y: 5 } });
    expect(q.onClose).toHaveBeenCalled();
  });
});
