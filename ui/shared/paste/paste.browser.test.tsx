import { render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { caretToEnd, pasteData, renderComposer, resetComposerTests } from "../testing/composer-harness";
import { cleanEditorInPlace, sanitizePastedHtml } from "./clean-html";

const pasteLog = () => JSON.parse(localStorage.getItem("qlet.pasteDebug") ?? "[]") as Record<string, unknown>[];

afterEach(resetComposerTests);

describe("paste event with formatted HTML", () => {
  it("inserts the cleaned markup at the caret and stores only the kept formatting", async () => {
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.keyboard("Intro ");
    const html =
      '<meta charset="utf-8"><h2 style="color:red" onclick="x()">Plan</h2>' +
      '<p><span style="font-weight:700">Buy</span> milk, see <a href="https://shop.test/a" target="_blank">shop</a></p>' +
      '<ul><li>one</li><li><em>two</em></li></ul><img src="https://t.test/pixel.gif" onerror="window.__pwned=1">' +
      "<script>window.__pwned=2</script>";
    const event = pasteData(c.editor, { "text/html": html, "text/plain": "Plan Buy milk" });
    expect(event.defaultPrevented).toBe(true);
    expect(c.editor.querySelector("[style], [onclick], [onerror], img, script, meta")).toBeNull();
    await new Promise((r) => setTimeout(r, 50));
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
    expect(pasteLog()).toMatchObject([{ path: "sync-html", htmlLen: html.length }]);
    await userEvent.click(c.sendButton);
    expect(c.sent[0].text).toBe("Intro\n## Plan\n\n**Buy** milk, see [shop](https://shop.test/a)\n\n- one\n- *two*");
  });

  it("counts the pasted text", async () => {
    const c = renderComposer();
    caretToEnd(c.editor);
    pasteData(c.editor, { "text/html": "<p>abc</p>" });
    await vi.waitFor(() => expect(c.getByText("3 字")).toBeTruthy());
  });
});

describe("paste the web view performs itself", () => {
  it.each([
    ["plain text only", { "text/plain": "just words" }],
    ["HTML without formatting tags", { "text/html": '<meta charset="utf-8"><a href="https://x.test/">x</a>', "text/plain": "x" }],
  ])("%s: logs the start, then the markup 300 ms later", async (_name, flavours: Record<string, string>) => {
    const syncHtmlLen = (flavours["text/html"] ?? "").length;
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    try {
      const c = renderComposer();
      caretToEnd(c.editor);
      const event = pasteData(c.editor, flavours);
      expect(event.defaultPrevented).toBe(false);
      expect(pasteLog()).toMatchObject([{ path: "native-start", syncHtmlLen, plainLen: flavours["text/plain"].length }]);
      vi.advanceTimersByTime(299);
      expect(pasteLog()).toHaveLength(1);
      vi.advanceTimersByTime(1);
      expect(pasteLog()[1]).toMatchObject({ path: "native-after", htmlAfter: c.editor.innerHTML.slice(0, 400) });
    } finally {
      vi.useRealTimers();
    }
  });

  it("cleans the editing area on the input that follows a native paste, once", async () => {
    const c = renderComposer();
    caretToEnd(c.editor);
    pasteData(c.editor, { "text/plain": "x" });
    // What the web view itself would insert for a styled link.
    document.execCommand("insertHTML", false, '<a href="https://x.test/" style="color:red" data-x="1">link</a><font color="red">red</font>');
    expect(c.editor.innerHTML).toBe('<a href="https://x.test/">link</a>red');
    // The flag was one-shot: later input is left as the editor makes it.
    document.execCommand("insertHTML", false, '<span style="color:blue">later</span>');
    expect(c.editor.innerHTML).toContain("style=");
  });

  it("cleans up after a real copy and paste of a styled link", async () => {
    const source = render(
      <p data-testid="source">
        <a href="https://example.test/doc" style={{ color: "rgb(1, 2, 3)", fontFamily: "serif" }} target="_blank">
          the doc
        </a>
      </p>,
    );
    const link = source.getByText("the doc");
    const range = document.createRange();
    range.selectNodeContents(link);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
    await userEvent.copy();
    const c = renderComposer();
    await userEvent.click(c.editor);
    await userEvent.paste();
    await vi.waitFor(() => expect(c.editor.textContent).toContain("the doc"));
    expect(c.editor.querySelector("[style], [target], font")).toBeNull();
    await userEvent.click(c.sendButton);
    expect(c.sent[0].text).toMatch(/^(\[the doc\]\(https:\/\/example\.test\/doc\)|the doc)$/);
  });
});

describe("insertHtmlAtCaret", () => {
  function editorWith(html: string) {
    const editor = document.createElement("div");
    editor.contentEditable = "true";
    editor.innerHTML = html;
    document.body.append(editor);
    return editor;
  }
  const select = (node: Node, start: number, end = start) => {
    const range = document.createRange();
    range.setStart(node, start);
    range.setEnd(node, end);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
  };

  it.each([
    ["at the caret, caret after the insertion", (e: HTMLElement) => select(e.firstChild!, 2), "ab<b>X</b>cd"],
    ["replacing the selection", (e: HTMLElement) => select(e.firstChild!, 1, 3), "a<b>X</b>d"],
    // Focusing the area puts the caret into it (at its start), so a paste never lands outside.
    ["where focusing put the caret when nothing is selected", () => getSelection()!.removeAllRanges(), "<b>X</b>abcd"],
    [
      "where focusing put the caret when the selection is elsewhere in the page",
      () => {
        const outside = document.createElement("p");
        outside.textContent = "elsewhere";
        document.body.append(outside);
        select(outside.firstChild!, 3);
      },
      "<b>X</b>abcd",
    ],
  ])("inserts %s", async (_name, place, expected) => {
    const { insertHtmlAtCaret } = await import("./insert");
    const editor = editorWith("abcd");
    place(editor);
    insertHtmlAtCaret(editor, "<b>X</b>");
    expect(editor.innerHTML).toBe(expected);
    expect(document.activeElement).toBe(editor);
    document.body.querySelectorAll("p").forEach((p) => p.remove());
    editor.remove();
  });

  it("leaves the caret just after the inserted markup", async () => {
    const { insertHtmlAtCaret } = await import("./insert");
    const editor = editorWith("abcd");
    select(editor.firstChild!, 2);
    insertHtmlAtCaret(editor, "<b>X</b>");
    const sel = getSelection()!;
    expect(sel.isCollapsed).toBe(true);
    expect(sel.anchorNode).toBe(editor);
    expect(editor.childNodes[sel.anchorOffset - 1]).toBe(editor.querySelector("b"));
    editor.remove();
  });
});

describe("the cleaner in Chromium", () => {
  // Chromium keeps a parsed element's "is" value through removeAttribute; only a fresh element
  // comes out bare.
  it.each([
    ["parsed copy", (html: string) => sanitizePastedHtml(html)],
    [
      "live editing area",
      (html: string) => {
        const editor = document.createElement("div");
        editor.innerHTML = html;
        cleanEditorInPlace(editor);
        return editor.innerHTML;
      },
    ],
  ])("%s: allowed elements keep no attribute but a web link's href", (_name, clean) => {
    const out = clean('<b is="x-b" style="c">x</b><a is="x-a" href="https://a.test/" onclick="f()">l</a><ul is="x"><li is="y">i</li></ul>');
    expect(out).toBe('<b>x</b><a href="https://a.test/">l</a><ul><li>i</li></ul>');
  });
});
