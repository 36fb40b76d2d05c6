// What each window's page loads, in Chromium against the reference service serving the built
// page: the capture window only the card's code and styles, the main window all of its own.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";

let stack: Stack;
let account: SignedIn;

beforeAll(async () => {
  stack = await startStack();
  account = await signInByEmail(stack.server);
});
afterAll(() => stack?.stop());

interface Loaded {
  /** The text of every script the page ran, the page's own module included. */
  scripts: string[];
  selectors: string[];
}

async function loaded(page: Page): Promise<Loaded> {
  await page.waitForLoadState("networkidle");
  return page.evaluate(async () => {
    const urls = performance
      .getEntriesByType("resource")
      .map((e) => e.name)
      .filter((name) => new URL(name).pathname.endsWith(".js"));
    const scripts = await Promise.all(urls.map((url) => fetch(url).then((r) => r.text())));
    // Tailwind's rules sit in cascade layers, some in media and support blocks.
    const selectorsOf = (rules: CSSRuleList): string[] =>
      [...rules].flatMap((rule) => {
        // One selector each: the minifier joins rules of equal bodies into one list.
        if (rule instanceof CSSStyleRule) return rule.selectorText.split(/,\s*(?![^(]*\))/);
        return rule instanceof CSSGroupingRule ? selectorsOf(rule.cssRules) : [];
      });
    const selectors = [...document.styleSheets].flatMap((sheet) => selectorsOf(sheet.cssRules));
    return { scripts, selectors };
  });
}

async function open(path: string, ready: (page: Page) => Promise<unknown>) {
  const { page, errors } = await openPage(stack.browser!, stack.server.url + path, { signedIn: account });
  await ready(page);
  return { ...(await loaded(page)), errors };
}

const hasText = (scripts: string[], text: string) => scripts.some((s) => s.includes(text));

describe("each window's page", () => {
  it("the capture window loads the card's code and styles and none of the main window's", async () => {
    const main = await open("/", (page) => page.getByRole("navigation", { name: "导航" }).getByText("每周回礼").waitFor());
    const capture = await open("/?capture=1", (page) => page.getByRole("textbox").waitFor());
    expect(main.errors).toEqual([]);
    expect(capture.errors).toEqual([]);

    // Texts only the main window's views and the sign-in screen carry, and the card's title.
    for (const text of ["每周回礼", "老用户 · 邮箱密码登录"]) {
      expect(hasText(main.scripts, text), text).toBe(true);
      expect(hasText(capture.scripts, text), text).toBe(false);
    }
    expect(hasText(capture.scripts, "扔给我")).toBe(true);

    // The main window's surfaces and motion (surfaces.css, motion.css, a view's own sheet) stay
    // out; the looks, the composer and the card's own rules come in.
    for (const selector of [".liquid-glass", ".day-enter", ".frag-landing", ".blur-in-char"]) {
      expect(main.selectors.some((s) => s.includes(selector)), selector).toBe(true);
      expect(capture.selectors.some((s) => s.includes(selector)), selector).toBe(false);
    }
    for (const selector of [".sunny", ".grain", ".sky-backdrop", ".qlet-editor", ".capture-underlay", ".capture-enter"]) {
      expect(capture.selectors.some((s) => s.includes(selector)), selector).toBe(true);
    }
    // Every utility the card uses is one the main window has too, so both draw it alike.
    const mainSelectors = new Set(main.selectors);
    expect(capture.selectors.filter((s) => !mainSelectors.has(s))).toEqual([]);
  });
});
