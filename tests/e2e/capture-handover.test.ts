// The capture window's hand-over to the main window, in Chromium against the reference
// service: two pages of one profile stand for the two windows, and a small stand-in for the
// host's event bus carries events only to pages that are loaded and listening, as the host does.
// Also what each window's page loads of the built page: the capture window only the card's code
// and styles, the main window all of its own.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";

// Events reach every loaded page of the profile (this one included) and nobody else.
const FAKE_EVENT_MODULE = `
const channel = new BroadcastChannel("qlet-fake-host");
const handlers = new Map();
const deliver = (event, payload) => (handlers.get(event) ?? new Set()).forEach((h) => h({ payload }));
channel.onmessage = (m) => deliver(m.data.event, m.data.payload);
export async function emit(event, payload) {
  window.__hostEmitted.push({ event, payload });
  channel.postMessage({ event, payload });
  deliver(event, payload);
}
export async function listen(event, handler) {
  if (!handlers.has(event)) handlers.set(event, new Set());
  handlers.get(event).add(handler);
  return () => handlers.get(event).delete(handler);
}`;
const FAKE_COMMAND_MODULE = `export async function invoke(command) { throw new Error("unknown command " + command); }`;

let stack: Stack;
let account: SignedIn;

beforeAll(async () => {
  stack = await startStack();
  account = await signInByEmail(stack.server);
});
afterAll(() => stack?.stop());

async function hostProfile(): Promise<BrowserContext> {
  const context = await stack.browser!.newContext({ viewport: { width: 1080, height: 780 } });
  await context.route("**/__host/event.js", (r) => r.fulfill({ contentType: "text/javascript", body: FAKE_EVENT_MODULE }));
  await context.route("**/__host/invoke.js", (r) => r.fulfill({ contentType: "text/javascript", body: FAKE_COMMAND_MODULE }));
  await context.addInitScript((seed: SignedIn) => {
    if (!localStorage.getItem("qlet.token")) {
      localStorage.setItem("qlet.token", seed.token);
      localStorage.setItem("qlet.email", seed.identifier);
    }
    const w = window as unknown as Record<string, unknown>;
    w.__hostEmitted = [];
    w.__QLET_HOST__ = {
      invoke: () => Promise.reject(new Error("unused")),
      emit: () => Promise.resolve(),
      listen: () => Promise.resolve(() => {}),
      startDrag: () => {},
    };
  }, account);
  return context;
}

async function fragmentsOnService(): Promise<{ content?: string; clientId?: string }[]> {
  const response = await fetch(`${stack.server.url}/api/fragments?limit=2000`, {
    headers: { authorization: `Bearer ${account.token}` },
  });
  const body = await response.json();
  return Array.isArray(body) ? body : (body.items ?? body.fragments ?? []);
}

const withText = async (text: string) => (await fragmentsOnService()).filter((f) => f.content === text);
const handoverKeys = (page: Page) =>
  page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("qlet.handover.")));

async function openMain(page: Page) {
  await page.goto(stack.server.url + "/");
  await page.waitForFunction(() => !document.getElementById("boot"));
  await page.waitForLoadState("networkidle");
}

async function openCapture(context: BrowserContext): Promise<Page> {
  const page = await context.newPage();
  await page.goto(stack.server.url + "/?capture=1");
  await page.getByRole("textbox").waitFor();
  return page;
}

async function send(capture: Page, text: string) {
  await capture.getByRole("textbox").click();
  await capture.keyboard.type(text);
  await capture.keyboard.press("Control+Enter");
  await capture.getByText("已记下 · 稍后自动整理").waitFor();
}

const WAIT = { timeout: 20000, interval: 200 };
const settle = () => new Promise((r) => setTimeout(r, 1000));

/** A profile with the main page up and a capture page, closed afterwards. */
async function withWindows(run: (main: Page, capture: Page) => Promise<void>) {
  const context = await hostProfile();
  try {
    const main = await context.newPage();
    await openMain(main);
    await run(main, await openCapture(context));
  } finally {
    await context.close();
  }
}

async function reloadMain(main: Page) {
  await main.reload();
  await main.waitForLoadState("networkidle");
}

describe("capture hand-over to the main window", () => {
  it("a listening main window queues the capture and clears its hand-over; the window asks to hide", () =>
    withWindows(async (main, capture) => {
      const text = `listening ${Date.now()}`;
      await send(capture, text);
      await vi.waitFor(async () => expect(await withText(text)).toHaveLength(1), WAIT);
      // Two Chromium tabs see each other's storage writes a moment late (the host's two views
      // share one web process), so the key may outlive the queueing until the next boot; that
      // boot must neither lose it nor send it twice.
      await reloadMain(main);
      await settle();
      expect(await handoverKeys(capture)).toEqual([]);
      expect(await withText(text)).toHaveLength(1);
      await vi.waitFor(async () => {
        const events = await capture.evaluate(() => (window as unknown as { __hostEmitted: { event: string }[] }).__hostEmitted.map((e) => e.event));
        // The card also tells the host when its editing area has the focus; that is not part of the hand-over.
        expect(events.filter((e) => e !== "qlet:capture-ready")).toEqual(["qlet:captured", "qlet:capture-closed"]);
      }, WAIT);
    }));

  it("a capture sent while the main page is away is queued exactly once when it is back", () =>
    withWindows(async (main, capture) => {
      await main.goto("about:blank");
      const text = `while away ${Date.now()}`;
      await send(capture, text);
      expect(await handoverKeys(capture)).toHaveLength(1);
      await settle();
      expect(await withText(text)).toHaveLength(0);

      await openMain(main);
      await vi.waitFor(async () => expect(await withText(text)).toHaveLength(1), WAIT);
      await vi.waitFor(async () => expect(await handoverKeys(capture)).toEqual([]), WAIT);
      await reloadMain(main);
      await settle();
      expect(await withText(text)).toHaveLength(1);
    }));

  it("captures sent around a reload of the main page each arrive exactly once", () =>
    withWindows(async (main, capture) => {
      const stamp = Date.now();
      const texts = [`before ${stamp}`, `during ${stamp}`, `after ${stamp}`];
      await send(capture, texts[0]);
      const reloading = reloadMain(main);
      await send(capture, texts[1]);
      await reloading;
      await send(capture, texts[2]);
      for (const text of texts) await vi.waitFor(async () => expect(await withText(text)).toHaveLength(1), WAIT);
      await reloadMain(main);
      await settle();
      for (const text of texts) expect(await withText(text)).toHaveLength(1);
      await vi.waitFor(async () => expect(await handoverKeys(capture)).toEqual([]), WAIT);
    }));
});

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

async function openLoaded(path: string, ready: (page: Page) => Promise<unknown>) {
  const { page, errors } = await openPage(stack.browser!, stack.server.url + path, { signedIn: account });
  await ready(page);
  return { ...(await loaded(page)), errors };
}

const hasText = (scripts: string[], text: string) => scripts.some((s) => s.includes(text));

describe("each window's page", () => {
  it("the capture window loads the card's code and styles and none of the main window's", async () => {
    const main = await openLoaded("/", (page) => page.getByRole("navigation", { name: "导航" }).getByText("每周回礼").waitFor());
    const capture = await openLoaded("/?capture=1", (page) => page.getByRole("textbox").waitFor());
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
