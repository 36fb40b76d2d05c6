import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import {
  caretToEnd,
  dropFiles,
  fakeMediaService,
  pasteData,
  pngFile,
  renderComposer,
  resetComposerTests,
} from "../testing/composer-harness";

// Images are really decoded and re-encoded before they upload, which a busy machine can take well
// past vi.waitFor's one-second default to do.
const eventually = (check: () => void) => vi.waitFor(check, { timeout: 10000, interval: 20 });

beforeEach(() => localStorage.setItem("qlet.token", "tok-1"));
afterEach(resetComposerTests);

describe("typing and sending", () => {
  it.each(["Control", "Meta"])("types, counts and sends with %s+Enter, then empties itself", async (mod) => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("hello");
    expect(c.getByText("5 字")).toBeTruthy();
    expect(c.sendButton.disabled).toBe(false);
    await userEvent.keyboard(`{${mod}>}{Enter}{/${mod}}`);
    expect(c.sent).toEqual([{ text: "hello", mediaIds: [] }]);
    expect(c.editor.innerHTML).toBe("");
    expect(c.getByText("0 字")).toBeTruthy();
  });

  it("keeps the lines made with Enter and Shift+Enter", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("one{Enter}two{Shift>}{Enter}{/Shift}three");
    await userEvent.click(c.sendButton);
    expect(c.sent).toEqual([{ text: "one\ntwo\nthree", mediaIds: [] }]);
  });

  it("does not send white space only: button disabled, Ctrl+Enter does nothing", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("   ");
    expect(c.sendButton.disabled).toBe(true);
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(c.sent).toEqual([]);
  });

  it.each([
    ["isComposing", { isComposing: true }],
    ["key code 229", { keyCode: 229 }],
  ])("ignores Ctrl+Enter during an input method composition (%s)", async (_name, init) => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("你好");
    const event = new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true, cancelable: true, ...init });
    c.editor.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(c.sent).toEqual([]);
  });

  it("shows the placeholder again after everything is deleted", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("ab{Enter}c");
    await userEvent.keyboard("{Backspace}{Backspace}{Backspace}{Backspace}");
    expect(c.editor.innerHTML).toBe("");
    expect(getComputedStyle(c.editor, "::before").content).toBe('"写点什么"');
  });

  it("hides the count when compact", () => {
    const c = renderComposer({ compact: true });
    expect(c.queryByText(/字$/)).toBeNull();
  });

  it("takes the focus when autoFocus is set", () => {
    const c = renderComposer({ autoFocus: true });
    expect(document.activeElement).toBe(c.editor);
  });
});

describe("toolbar", () => {
  it.each([
    ["加粗", "**word**"],
    ["斜体", "*word*"],
    ["标题", "### word"],
    ["列表", "- word"],
  ])("%s applies to the selection and keeps it", async (title, stored) => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("word");
    await userEvent.keyboard("{Control>}a{/Control}");
    await userEvent.click(c.getByTitle(title));
    expect(document.activeElement).toBe(c.editor);
    expect(window.getSelection()!.toString()).toBe("word");
    await userEvent.click(c.sendButton);
    expect(c.sent[0].text).toBe(stored);
  });
});

describe("block shortcuts on Space", () => {
  it.each([
    ["#", "## T"],
    ["##", "### T"],
    ["###", "#### T"],
    ["-", "- T"],
    ["*", "- T"],
    ["12.", "1. T"],
    ["####", "#### T"],
    ["a##", "a## T"],
    ["1.5", "1.5 T"],
  ])("%s then Space", async (marker, stored) => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard(`${marker} T`);
    expect(c.editor.textContent).not.toContain(`${marker}T`);
    await userEvent.click(c.sendButton);
    expect(c.sent[0].text).toBe(stored);
  });

  it("turns a later line into a heading without touching the first", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("intro{Enter}## Sub");
    expect(c.editor.querySelector("h3")?.textContent).toBe("Sub");
    await userEvent.click(c.sendButton);
    expect(c.sent[0].text).toBe("intro\n### Sub");
  });
});

describe("images", () => {
  it("uploads picked files at once, in order, and sends their media ids", async () => {
    const media = fakeMediaService();
    const c = renderComposer();
    await userEvent.upload(c.container.querySelector("input[type=file]")!, [await pngFile("a.png"), await pngFile("b.png")]);
    await eventually(() => expect(c.statuses()).toEqual(["ok", "ok"]));
    expect(media.uploads.map((u) => u.authorization)).toEqual(["Bearer tok-1", "Bearer tok-1"]);
    expect(c.tiles().map((t) => t.textContent)).toEqual(["1✕", "2✕"]);
    await userEvent.click(c.sendButton);
    expect(c.sent).toEqual([{ text: "", mediaIds: ["m1", "m2"] }]);
    expect(c.tiles()).toHaveLength(0);
  });

  it("holds the send while an image uploads, then lets it go", async () => {
    const media = fakeMediaService(false);
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("with picture");
    dropFiles(c.editor, [await pngFile("a.png")]);
    await eventually(() => expect(media.uploads).toHaveLength(1));
    expect(c.statuses()).toEqual(["uploading"]);
    expect(c.getByText("传输中")).toBeTruthy();
    expect(c.sendButton.disabled).toBe(true);
    c.editor.focus();
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(c.hints).toEqual(["图还在传，稍等一下"]);
    expect(c.sent).toEqual([]);
    media.uploads[0].finish({ id: "m9" });
    await eventually(() => expect(c.sendButton.disabled).toBe(false));
    await userEvent.click(c.sendButton);
    expect(c.sent).toEqual([{ text: "with picture", mediaIds: ["m9"] }]);
  });

  it("marks a failed upload, blocks the send, and recovers by retry or removal", async () => {
    const media = fakeMediaService(false);
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("text");
    dropFiles(c.editor, [await pngFile("a.png"), await pngFile("b.png")]);
    await eventually(() => expect(media.uploads).toHaveLength(1));
    media.uploads[0].finish({ status: 500, error: "boom" });
    await eventually(() => expect(media.uploads).toHaveLength(2));
    media.uploads[1].finish({ id: "m2" });
    await eventually(() => expect(c.statuses()).toEqual(["fail", "ok"]));
    expect(c.sendButton.disabled).toBe(true);
    c.editor.focus();
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(c.hints).toEqual(["有图没传上去：点缩略图上的 ↻ 重试，或删掉再记"]);

    await userEvent.click(c.getByTitle("点我重试上传"));
    await eventually(() => expect(media.uploads).toHaveLength(3));
    expect(c.statuses()).toEqual(["uploading", "ok"]);
    media.uploads[2].finish({ id: "m3" });
    await eventually(() => expect(c.statuses()).toEqual(["ok", "ok"]));
    await userEvent.click(c.sendButton);
    expect(c.sent).toEqual([{ text: "text", mediaIds: ["m3", "m2"] }]);
  });

  it("enables the send again when the failed tile is removed", async () => {
    const media = fakeMediaService(false);
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("text");
    dropFiles(c.editor, [await pngFile("a.png")]);
    await eventually(() => expect(media.uploads).toHaveLength(1));
    media.uploads[0].finish({ status: 413, error: "too big" });
    await eventually(() => expect(c.statuses()).toEqual(["fail"]));
    await userEvent.click(c.getByTitle("移除"), { force: true });
    expect(c.tiles()).toHaveLength(0);
    expect(c.sendButton.disabled).toBe(false);
  });

  it("drops the result of an upload whose tile was removed", async () => {
    const media = fakeMediaService(false);
    const c = renderComposer();
    dropFiles(c.editor, [await pngFile("a.png")]);
    await eventually(() => expect(media.uploads).toHaveLength(1));
    await userEvent.click(c.getByTitle("移除"), { force: true });
    media.uploads[0].finish({ id: "late" });
    await new Promise((r) => setTimeout(r, 50));
    expect(c.tiles()).toHaveLength(0);
  });

  it("marks images failed while signed out, and still sends the text once they are removed", async () => {
    localStorage.removeItem("qlet.token");
    const media = fakeMediaService();
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("note");
    dropFiles(c.editor, [await pngFile("a.png")]);
    await eventually(() => expect(c.statuses()).toEqual(["fail"]));
    expect(c.hints).toEqual(["没登录，图传不了；文字照记"]);
    expect(media.uploads).toHaveLength(0);
    await userEvent.click(c.getByTitle("移除"), { force: true });
    await userEvent.click(c.sendButton);
    expect(c.sent).toEqual([{ text: "note", mediaIds: [] }]);
  });

  it("attaches only the images of a drop and says nothing about the rest", async () => {
    fakeMediaService();
    const c = renderComposer();
    const text = new File(["plain"], "notes.txt", { type: "text/plain" });
    dropFiles(c.editor, [text, await pngFile("a.png"), await pngFile("b.png")]);
    await eventually(() => expect(c.statuses()).toEqual(["ok", "ok"]));
    expect(c.hints).toEqual([]);
  });

  it("attaches nine of twelve dropped images and gives the limit hint once", async () => {
    fakeMediaService();
    const c = renderComposer();
    const files = await Promise.all(Array.from({ length: 12 }, (_, i) => pngFile(`p${i}.png`)));
    dropFiles(c.editor, files);
    await eventually(() => expect(c.hints).toEqual(["一条最多 9 张"]));
    await eventually(() => expect(c.statuses()).toEqual(Array(9).fill("ok")));
  });

  it("counts images attached earlier against the limit", async () => {
    fakeMediaService();
    const c = renderComposer();
    dropFiles(c.editor, await Promise.all(Array.from({ length: 8 }, (_, i) => pngFile(`p${i}.png`))));
    await eventually(() => expect(c.statuses()).toHaveLength(8));
    dropFiles(c.editor, [await pngFile("x.png"), await pngFile("y.png")]);
    await eventually(() => expect(c.hints).toEqual(["一条最多 9 张"]));
    expect(c.tiles()).toHaveLength(9);
  });

  it("accepts a file of exactly 10 MiB and refuses one byte more", async () => {
    const media = fakeMediaService();
    const c = renderComposer();
    const limit = 10 * 1024 * 1024;
    const exact = new File([new Uint8Array(limit)], "exact.png", { type: "image/png" });
    const over = new File([new Uint8Array(limit + 1)], "over.png", { type: "image/png" });
    dropFiles(c.editor, [over, exact]);
    await eventually(() => expect(c.statuses()).toEqual(["ok"]));
    expect(c.hints).toEqual(["「over.png」超过 10MB，跳过"]);
    expect(media.uploads.map((u) => u.size)).toEqual([limit]);
  });

  it("attaches pasted image files and pastes nothing else", async () => {
    fakeMediaService();
    const c = renderComposer();
    caretToEnd(c.editor);
    const event = pasteData(c.editor, { "text/html": "<p>caption</p>" }, [await pngFile("shot.png")]);
    expect(event.defaultPrevented).toBe(true);
    await eventually(() => expect(c.statuses()).toEqual(["ok"]));
    expect(c.editor.textContent).toBe("");
  });

  it("highlights the panel while files are dragged over it", async () => {
    const c = renderComposer();
    const panel = c.container.querySelector<HTMLElement>(".qlet-composer")!;
    const data = new DataTransfer();
    data.items.add(await pngFile("a.png"));
    panel.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
    await eventually(() => expect(panel.dataset.dragOver).toBe("true"));
    panel.dispatchEvent(new DragEvent("dragleave", { dataTransfer: data, bubbles: true, relatedTarget: document.body }));
    await eventually(() => expect(panel.dataset.dragOver).toBeUndefined());
  });

  it("leaves a drop of text to the editor", () => {
    const c = renderComposer();
    const data = new DataTransfer();
    data.setData("text/plain", "moved words");
    const drop = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
    c.editor.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(false);
    expect(c.tiles()).toHaveLength(0);
  });
});
