// Clipboard HTML as real browsers put it there (tests/fixtures/clipboard/make.sh), pasted into
// the composer and stored: headings, emphasis, lists and links survive, nothing else does.
import { afterEach, describe, expect, it } from "vitest";
import { userEvent } from "vitest/browser";
import { caretToEnd, pasteData, renderComposer, resetComposerTests } from "../testing/composer-harness";

afterEach(resetComposerTests);

async function pasteAndStore(html: string): Promise<string> {
  const c = renderComposer();
  caretToEnd(c.editor);
  const event = pasteData(c.editor, { "text/html": html, "text/plain": "" });
  expect(event.defaultPrevented).toBe(true);
  expect(c.editor.querySelector("[style], [class], img, table, td, h1, meta, font")).toBeNull();
  await userEvent.click(c.sendButton);
  return c.sent[0].text;
}

// Each fixture with the text it must store, as `<browser>-<page>.html` and `.expected.md`.
const fixtures = import.meta.glob<string>("../../../tests/fixtures/clipboard/*.{html,expected.md}", {
  query: "?raw",
  import: "default",
  eager: true,
});
const cases = Object.keys(fixtures)
  .filter((path) => path.endsWith(".html"))
  .map((path) => [path.split("/").pop()!, fixtures[path], fixtures[path.replace(/\.html$/, ".expected.md")]] as const);

describe("real clipboard HTML", () => {
  it("has the fixtures of both browsers", () => {
    expect(cases.map(([name]) => name).sort()).toEqual([
      "chromium-article.html",
      "chromium-office-doc.html",
      "firefox-article.html",
      "firefox-office-doc.html",
    ]);
  });

  it.each(cases)("%s", async (_name, html, expected) => {
    const stored = await pasteAndStore(html);
    expect(stored).toBe(expected.trimEnd());
    // Nothing of the page's machinery comes along.
    expect(stored).not.toMatch(/<|javascript|alert|mailto|font-|rgb\(|data:image|file:/);
  });
});
