import { describe, expect, it } from "vitest";
import payloads from "../../../../shared/corpora/xss-payloads.json";
import { cleanEditorInPlace, sanitizePastedHtml } from "./clean-html";
import { htmlToFragmentText } from "./fragment-text";
import { looksFormatted } from "./looks-formatted";
import { renderFormatted } from "../render";

describe("looksFormatted", () => {
  it.each([
    ["<p>x</p>", true],
    ['<SPAN style="x">y</SPAN>', true],
    ["<h3 class=a>t</h3>", true],
    ["<table><tr><td>x", true],
    ["<b>x</b>", true],
    ["<br><img src=x><a href=y>z</a><td>", false],
    ["</p></div>", false],
    ["<pre>", true],
    ["<preview>", false],
    ["<p_x>", false],
    ["<meta charset=utf-8>just words", false],
    ["plain text", false],
    ["a < b and p > q", false],
  ])("%s → %s", (html, expected) => {
    expect(looksFormatted(html)).toBe(expected);
  });
});

describe("sanitizePastedHtml", () => {
  it.each([
    ["weight 700 span becomes bold", '<span style="font-weight: 700">x</span>', "<b>x</b>"],
    ["weight bold", '<span style="font-weight:bold">x</span>', "<b>x</b>"],
    ["capitals without spaces", '<span style="FONT-WEIGHT:BOLD">x</span>', "<b>x</b>"],
    ["weight 500 stays a plain span", '<span style="font-weight: 500">x</span>', "<span>x</span>"],
    ["weight normal stays a plain span", '<span style="font-weight: normal">x</span>', "<span>x</span>"],
    ["italic span", '<span style="font-style: italic">x</span>', "<i>x</i>"],
    ["bold and italic span", '<span style="font-weight:600;font-style:italic">x <u>y</u></span>', "<i><b>x <u>y</u></b></i>"],
    ["nested style spans", '<span style="font-weight:700">a<span style="font-style:italic">b</span></span>', "<b>a<i>b</i></b>"],
    ["level 1 heading unwrapped", "before<h1>Big</h1>after", "beforeBigafter"],
    ["level 2 heading kept", '<h2 id="t" class="x">Sub</h2>', "<h2>Sub</h2>"],
    ["levels 5 and 6 unwrapped", "<h5>a</h5><h6>b</h6>", "ab"],
    ["b inside font judged by itself", '<font color="red"><b style="x">bold</b></font>', "<b>bold</b>"],
    ["img inside h1 goes", '<h1><img src="x.png">T</h1>', "T"],
    ["http link keeps href", '<a href="http://x.test/" target="_blank" style="c">x</a>', '<a href="http://x.test/">x</a>'],
    ["HTTPS in capitals", '<a href="HTTPS://x.test/">x</a>', '<a href="HTTPS://x.test/">x</a>'],
    ["mailto link loses href", '<a href="mailto:a@b.c">mail</a>', "<a>mail</a>"],
    ["javascript link loses href", '<a href="javascript:alert(1)">x</a>', "<a>x</a>"],
    ["relative link loses href", '<a href="/path">x</a>', "<a>x</a>"],
    ["table reduced to its cells", "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>", "ab"],
    ["comments removed", "a<!-- secret -->b", "ab"],
    ["script and style go with their text", "<style>p{color:red}</style>a<script>alert(1)</script>b", "ab"],
    ["an is value goes with the other attributes", '<b is="x-y" class="c">x</b><p is="z">y</p>', "<b>x</b><p>y</p>"],
    ["event handlers removed", '<p onclick="alert(1)" style="color:red">x</p>', "<p>x</p>"],
    ["allowed set kept", "<ul><li><em>e</em></li></ul><ol><li><code>c</code></li></ol><pre>p</pre><blockquote>q<br></blockquote>", "<ul><li><em>e</em></li></ul><ol><li><code>c</code></li></ol><pre>p</pre><blockquote>q<br></blockquote>"],
  ])("%s", (_name, html, clean) => {
    expect(sanitizePastedHtml(html)).toBe(clean);
  });

  it("cleans a live element in place and keeps the element's own attributes", () => {
    const editor = document.createElement("div");
    editor.setAttribute("contenteditable", "true");
    editor.innerHTML = '<meta charset="utf-8"><span style="font-weight:700;color:red">b</span><font face="x">f</font>';
    cleanEditorInPlace(editor);
    expect(editor.getAttribute("contenteditable")).toBe("true");
    expect(editor.innerHTML).toBe("<b>b</b>f");
  });
});

describe("hostile markup", () => {
  const allowed = new Set(["B", "STRONG", "I", "EM", "U", "H2", "H3", "H4", "UL", "OL", "LI", "CODE", "PRE", "A", "BLOCKQUOTE", "BR", "P", "DIV", "SPAN"]);

  function assertClean(html: string) {
    const box = document.createElement("div");
    box.innerHTML = html;
    for (const el of box.querySelectorAll("*")) {
      expect(allowed.has(el.tagName), el.outerHTML).toBe(true);
      for (const name of el.getAttributeNames()) {
        expect(el.tagName === "A" && name === "href", `${el.tagName} ${name}`).toBe(true);
        expect(el.getAttribute(name)).toMatch(/^https?:/i);
      }
    }
  }

  it.each(payloads.map((p: { title?: string; payload: string }, i) => [p.title ?? `#${i}`, p.payload]))(
    "%s",
    (_title, payload) => {
      const clean = sanitizePastedHtml(payload);
      assertClean(clean);
      // Cleaning is stable: a second pass over its own output changes nothing (bar the leading
      // white space that parsing always drops).
      expect(sanitizePastedHtml(clean)).toBe(clean.trimStart());
      // Stored and shown again, it still holds only display elements.
      const shown = document.createElement("div");
      shown.innerHTML = renderFormatted(htmlToFragmentText(clean));
      for (const el of shown.querySelectorAll("*")) expect(["UL", "LI", "H2", "H3", "H4", "P", "B", "I"]).toContain(el.tagName);
    },
  );
});
