import "../styles/app.css";
import { cleanup, render } from "@testing-library/react";
import { userEvent } from "vitest/browser";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CodeBoxes } from "./CodeBoxes";

afterEach(cleanup);

function mount() {
  const onChange = vi.fn<(code: string) => void>();
  const onComplete = vi.fn<(code: string) => void>();
  const view = render(<CodeBoxes label="身份验证码" onChange={onChange} onComplete={onComplete} />);
  const boxes = [...view.container.querySelectorAll("input")] as HTMLInputElement[];
  const values = () => boxes.map((b) => b.value || "_").join("");
  const focused = () => boxes.indexOf(document.activeElement as HTMLInputElement);
  return { boxes, values, focused, onChange, onComplete };
}

function paste(target: Element, text: string) {
  const data = new DataTransfer();
  data.setData("text/plain", text);
  target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
}

describe("code boxes in Chromium", () => {
  it("typing moves on box by box, ignores letters and reports the full code once more", async () => {
    const b = mount();
    expect(b.boxes.map((x) => x.getAttribute("aria-label"))).toEqual(["第 1 位", "第 2 位", "第 3 位", "第 4 位", "第 5 位", "第 6 位"]);
    await userEvent.click(b.boxes[0]);
    await userEvent.keyboard("12a3456");
    expect(b.values()).toBe("123456");
    expect(b.focused()).toBe(5);
    expect(b.onChange).toHaveBeenLastCalledWith("123456");
    expect(b.onComplete).toHaveBeenCalledTimes(1);
    expect(b.onComplete).toHaveBeenCalledWith("123456");
  });

  it("backspace empties a box, then in an empty box goes back one", async () => {
    const b = mount();
    await userEvent.click(b.boxes[0]);
    await userEvent.keyboard("123");
    expect(b.focused()).toBe(3);
    await userEvent.keyboard("{Backspace}");
    // The fourth box was empty: back to the third, whose digit stays.
    expect(b.focused()).toBe(2);
    expect(b.values()).toBe("123___");
    await userEvent.keyboard("{Backspace}");
    expect(b.values()).toBe("12____");
    expect(b.onChange).toHaveBeenLastCalledWith("12");
    // Typing again over the box continues from there.
    await userEvent.keyboard("9");
    expect(b.values()).toBe("129___");
    expect(b.focused()).toBe(3);
  });

  it("a digit typed into a filled box replaces it", async () => {
    const b = mount();
    await userEvent.click(b.boxes[0]);
    await userEvent.keyboard("1234");
    await userEvent.click(b.boxes[1]);
    await userEvent.keyboard("7");
    expect(b.values()).toBe("1734__");
    expect(b.focused()).toBe(2);
  });

  it("a pasted message fills every box with its first six digits, wherever it lands", async () => {
    const b = mount();
    await userEvent.click(b.boxes[3]);
    paste(b.boxes[3], "【Quillet】验证码 482913，10 分钟内有效");
    await vi.waitFor(() => expect(b.values()).toBe("482913"));
    expect(b.focused()).toBe(5);
    expect(b.onComplete).toHaveBeenCalledWith("482913");

    // A short code empties what is left and waits in the box after it.
    paste(b.boxes[0], "12");
    await vi.waitFor(() => expect(b.values()).toBe("12____"));
    expect(b.focused()).toBe(2);

    // No digits: nothing changes.
    paste(b.boxes[0], "没有数字");
    expect(b.values()).toBe("12____");
  });
});
