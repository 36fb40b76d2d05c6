import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { renderComposer, resetComposerTests } from "../testing/composer-harness";

// The desktop host: its clipboard read is the one road for the paste key.
const host = vi.hoisted(() => ({ clipboard: vi.fn() }));
vi.mock("../../data/host", () => ({
  hasHostBridge: () => true,
  invoke: (command: string) => (command === "read_clipboard_html" ? host.clipboard() : Promise.reject(new Error(command))),
  emit: async () => {},
  listen: async () => () => {},
}));

const pasteLog = () => JSON.parse(localStorage.getItem("qlet.pasteDebug") ?? "[]") as Record<string, unknown>[];

afterEach(() => {
  resetComposerTests();
  host.clipboard.mockReset();
});

describe("paste key with the host bridge", () => {
  it.each([
    [
      "formatted HTML is cleaned and inserted",
      async () => ({ html: '<h3 class="t">Title</h3><p><b style="x">bold</b> text</p>', text: "Title bold text" }),
      "before\n### Title\n\n**bold** text",
      [{ path: "native-clip-html", htmlLen: '<h3 class="t">Title</h3><p><b style="x">bold</b> text</p>'.length }],
    ],
    [
      "HTML with only a meta element falls back to the text",
      async () => ({ html: '<meta charset="utf-8">plain words', text: "plain words" }),
      "beforeplain words",
      [{ path: "native-clip-text", textLen: 11 }],
    ],
    [
      "text only",
      async () => ({ text: "a line" }),
      "beforea line",
      [{ path: "native-clip-text", textLen: 6 }],
    ],
    ["an image-only clipboard inserts nothing", async () => ({ html: "", text: "" }), "before", []],
    ["a failed read inserts nothing", async () => Promise.reject(new Error("no clipboard")), "before", [{ path: "native-clip-unavailable" }]],
    ["a malformed answer inserts nothing", async () => "nonsense", "before", [{ path: "native-clip-unavailable" }]],
  ])("%s", async (_name, answer, stored, log) => {
    host.clipboard.mockImplementation(answer);
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("before");
    await userEvent.keyboard("{Control>}v{/Control}");
    await vi.waitFor(() => expect(pasteLog()).toMatchObject(log));
    expect(host.clipboard).toHaveBeenCalledTimes(1);
    expect(c.editor.querySelector("[class], [style]")).toBeNull();
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(c.sent[0]?.text).toBe(stored);
  });

  it("replaces the selection with the pasted text", async () => {
    host.clipboard.mockResolvedValue({ html: "", text: "new" });
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("old{Control>}a{/Control}{Control>}v{/Control}");
    await vi.waitFor(() => expect(c.editor.textContent).toBe("new"));
  });

  it("leaves the paste key alone during an input method composition", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    const event = new KeyboardEvent("keydown", { key: "v", ctrlKey: true, isComposing: true, bubbles: true, cancelable: true });
    c.editor.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(host.clipboard).not.toHaveBeenCalled();
  });
});
