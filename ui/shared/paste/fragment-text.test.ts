import { describe, expect, it } from "vitest";
import { htmlToFragmentText } from "./fragment-text";

describe("htmlToFragmentText worked examples", () => {
  it.each([
    ["text then a div", "hello<div>world</div>", "hello\nworld"],
    [
      "plan with a list and an empty line",
      "<div>Plan</div><ul><li><b>Buy</b> milk</li><li>Call <i>Li</i></li></ul><div><br></div><div>Done</div>",
      "Plan\n\n- **Buy** milk\n- Call *Li*\n\nDone",
    ],
    ["numbered list", "<ol><li>one</li><li>two</li></ol>", "1. one\n2. two"],
    [
      "nested lists",
      "<ul><li>a</li><li>b<ul><li>c<ul><li>d</li></ul></li></ul></li></ul>",
      "- a\n- b\n    - c\n          - d",
    ],
    ["heading, text, quotation", "<h2>Title</h2>text<blockquote>q1<br>q2</blockquote>", "## Title\n\ntext\n> q1\n> q2"],
    ["italic around bold, bold around italic", "<i><b>x</b></i> and <b><i>y</i></b>", "**x** and ***y***"],
    ["no-break spaces and trailing spaces", "line\u00a0\u00a0two   <br>next", "line  two\nnext"],
  ])("%s", (_name, html, text) => {
    expect(htmlToFragmentText(html)).toBe(text);
  });
});

describe("htmlToFragmentText conversion rows", () => {
  it.each([
    ["empty area", "", ""],
    ["lone line break", "<br>", ""],
    ["empty bold dropped", "a<b> </b>b", "ab"],
    ["strong like b", "<strong> s </strong>", "**s**"],
    ["em like i", "<em>e</em>", "*e*"],
    ["inline code", "run <code>ls -l</code> now", "run `ls -l` now"],
    ["pre keeps its text, trailing breaks removed", "<pre><code>a\n  b\n\n</code></pre>", "```\na\n  b\n```"],
    ["heading levels", "<h1>One</h1><h3>Three</h3><h4>Four</h4>", "# One\n\n### Three\n\n#### Four"],
    ["link with text", '<a href="https://x.test/a">site</a>', "[site](https://x.test/a)"],
    ["link without text uses the href", '<a href="https://x.test/"></a>', "[https://x.test/](https://x.test/)"],
    ["javascript link keeps only its text", '<a href="javascript:alert(1)">click</a>', "click"],
    ["mixed-case javascript link", '<a href=" JavaScript:alert(1)">click</a>', "click"],
    ["link without href", "<a>plain</a>", "plain"],
    ["li outside a list dropped", "a<li>lost</li>b", "ab"],
    ["empty paragraph is one break", "a<p></p>b", "a\nb"],
    ["span and u pass their children", "<span>x<u>y</u></span>", "xy"],
    ["list item with paragraphs collapses blank lines", "<ul><li><p>one</p><p>two</p></li></ul>", "- one\n  two"],
    ["list directly inside a list", "<ol><li>a</li><ol><li>b</li></ol><li>c</li></ol>", "1. a\n  1. b\n2. c"],
    ["text directly inside a list skipped", "<ul>stray<li>x</li></ul>", "- x"],
    ["multi-line quotation", "<blockquote><p>p1</p><p>p2</p></blockquote>", "> p1\n>\n>\n> p2"],
    ["comments ignored", "a<!-- c -->b", "ab"],
    ["many blank lines collapse to one", "a<br><br><br><br>b", "a\n\nb"],
    ["tabs before a break removed", "a\t\t<br>b", "a\nb"],
    ["table cells run together", "<table><tr><td>c1</td><td>c2</td></tr></table>", "c1c2"],
    ["source line breaks inside text read as a space", "<p>one\n   two</p>", "one two"],
    ["indentation between inline elements keeps words apart", "<b>x</b>\n  <i>y</i>", "**x** *y*"],
    ["indentation between blocks adds no blank lines", "<h2>A</h2>\n  <p>b</p>\n  <p>c</p>", "## A\n\nb\n\nc"],
    ["indented nested list from pretty-printed source", "<ul>\n <li>a\n  <ul>\n   <li>b</li>\n  </ul>\n </li>\n</ul>", "- a\n    - b"],
  ])("%s", (_name, html, text) => {
    expect(htmlToFragmentText(html)).toBe(text);
  });
});
