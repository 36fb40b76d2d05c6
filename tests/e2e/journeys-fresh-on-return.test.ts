// Two devices on one account: what one captures shows on the other when its
// window comes back to the front, and not before (the page does not poll).
import type { Page, Request } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type Stack } from "./support";

const WAIT = { timeout: 20000, interval: 100 };

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.stop());

const card = (page: Page, text: string) => page.locator("[data-frag-id]", { hasText: text });

/** Requests the page sends to the service from now on, as "METHOD /path". */
function watchRequests(page: Page): string[] {
  const seen: string[] = [];
  page.on("request", (request: Request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith("/api/")) seen.push(`${request.method()} ${url.pathname}`);
  });
  return seen;
}

describe("coming back to a window", () => {
  it("shows a capture from another device once the window takes the focus again, and not while it waits", async () => {
    const account = await signInByEmail(stack.server);
    const url = stack.server.url + "/";
    const first = await openPage(stack.browser!, url, { signedIn: account });
    // The second device's timers run on a clock the test moves, so ten idle
    // minutes pass without waiting for them.
    const second = await openPage(stack.browser!, url, { signedIn: account, prepare: (c) => c.clock.install() });
    await first.page.getByTestId("stream").waitFor(WAIT);
    await second.page.getByTestId("stream").waitFor(WAIT);
    await second.page.waitForFunction(() => JSON.parse(localStorage.getItem("qlet.syncState") ?? "{}").ok === true, null, WAIT);

    // Real focus for the second device's page, and another tab to move it to.
    const cdp = await second.context.newCDPSession(second.page);
    await cdp.send("Emulation.setFocusEmulationEnabled", { enabled: false });
    const elsewhere = await second.context.newPage();
    await elsewhere.bringToFront();
    await expect.poll(() => second.page.evaluate(() => document.hasFocus()), WAIT).toBe(false);

    const text = "在另一台电脑上记下：周五前把合同寄出";
    const editor = first.page.getByTestId("stream").locator("[contenteditable=true]").first();
    await editor.click();
    await first.page.keyboard.type(text);
    await first.page.keyboard.press("Control+Enter");
    await expect.poll(() => first.page.evaluate(() => localStorage.getItem("qlet.outbox")), WAIT).toBe("[]");

    const sent = watchRequests(second.page);
    await second.page.clock.runFor("10:00");
    expect(sent.filter((r) => r.startsWith("GET /api/sync") || r.startsWith("GET /api/fragments"))).toEqual([]);
    expect(await card(second.page, text).count()).toBe(0);

    // From here on no timer of the second page fires: what arrives is the
    // focus's own doing.
    const fakeNow = await second.page.evaluate(() => Date.now());
    await second.page.clock.pauseAt(fakeNow + 1000);
    const backAt = Date.now();
    await second.page.bringToFront();
    await card(second.page, text).waitFor(WAIT);
    const latencyMs = Date.now() - backAt;
    expect(sent).toContain("GET /api/sync");
    expect(first.errors).toEqual([]);
    expect(second.errors).toEqual([]);
    console.info(`[fresh-on-return] capture shown ${latencyMs} ms after the focus came back`);
  });
});
