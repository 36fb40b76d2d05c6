import { describe, expect, it } from "vitest";
import payloads from "../../../shared/corpora/xss-payloads.json";
import { escapeHtml, plainFromFormatted, renderFormatted, renderInline } from "./render";

describe("escapeHtml", () => {
  it.each([
    ['a<b & "c"', "a&lt;b &amp; &quot;c&quot;"],
    ["it's", "it's"],
    ["&lt;", "&amp;lt;"],
    ["<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"],
  ])("%s", (text, escaped) => {
    expect(escapeHtml(text)).toBe(escaped);
  });
});

describe("renderInline", () => {
  it.each([
    ["**a** and *b*", "<b>a</b> and <i>b</i>"],
    ["***y***", "<i><b>y</b></i>"],
    ["**a*b**", "*<i>a</i>b**"],
    ["**one** **two**", "<b>one</b> <b>two</b>"],
    ["2 * 3 = 6", "2 * 3 = 6"],
    ["no marks", "no marks"],
  ])("%s", (text, html) => {
    expect(renderInline(text)).toBe(html);
  });
});

describe("renderFormatted", () => {
  it.each([
    ["bold and italic paragraph", "**a** and *b*", "<p><b>a</b> and <i>b</i></p>"],
    ["# heading is level 2", "# Title", "<h2>Title</h2>"],
    ["## is level 3", "## Sub", "<h3>Sub</h3>"],
    ["### and #### are level 4", "### a\n#### b", "<h4>a</h4><h4>b</h4>"],
    ["five # are a paragraph", "##### x", "<p>##### x</p>"],
    ["# without space is a paragraph", "#tag", "<p>#tag</p>"],
    ["list, blank line, heading", "- one\n- two\n\n## Next", "<ul><li>one</li><li>two</li></ul><h3>Next</h3>"],
    ["middle dot bullets", "· a\r\n· **b**", "<ul><li>a</li><li><b>b</b></li></ul>"],
    ["list closed by a paragraph, reopened", "- a\ntext\n- b", "<ul><li>a</li></ul><p>text</p><ul><li>b</li></ul>"],
    ["list open at the end is closed", "intro\n- a", "<p>intro</p><ul><li>a</li></ul>"],
    ["numbered, quote, code, link are literal", "1. one\n> q\n```\n[t](http://x)", "<p>1. one</p><p>&gt; q</p><p>```</p><p>[t](http://x)</p>"],
    ["indented list line is a paragraph", "  - a", "<p>  - a</p>"],
    ["script text is shown, not run", "<script>", "<p>&lt;script&gt;</p>"],
    ["trailing white space dropped", "word   \t", "<p>word</p>"],
    ["empty text", "", ""],
  ])("%s", (_name, text, html) => {
    expect(renderFormatted(text)).toBe(html);
  });

  const allowed = new Set(["UL", "LI", "H2", "H3", "H4", "P", "B", "I"]);

  it.each(payloads.map((p: { title?: string; payload: string }, i) => [p.title ?? `#${i}`, p.payload]))(
    "hostile input stays text: %s",
    (_title, payload) => {
      const box = document.createElement("div");
      box.innerHTML = renderFormatted(payload);
      for (const el of box.querySelectorAll("*")) {
        expect(allowed.has(el.tagName), el.tagName).toBe(true);
        expect(el.attributes.length).toBe(0);
      }
      // Every character of the input survives as text (bar the markers the notation consumes).
      const visible = (t: string) => t.replace(/^\s*(#{1,4}|[-·])\s+/gm, "").replace(/[\s*]/g, "");
      expect(visible(box.textContent!)).toBe(visible(payload));
    },
  );
});

describe("plainFromFormatted", () => {
  it.each([
    ["heading and bold list item", "## Title\n- **x**", "Title x"],
    ["italic and middle dot", "· *a*\n\n  b  ", "a b"],
    ["six # removed", "###### deep", "deep"],
    ["inner white space without a break kept", "a  b", "a  b"],
    ["empty", "  \n ", ""],
  ])("%s", (_name, text, plain) => {
    expect(plainFromFormatted(text)).toBe(plain);
  });
});
