// The built page's start in Chromium, served by the reference service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";

let stack: Stack;
let account: SignedIn;

beforeAll(async () => {
  if (!process.env.QLET_WEB_UI) throw new Error("QLET_WEB_UI is not set: build the page with an empty service base URL");
  stack = await startStack();
  account = await signInByEmail(stack.server);
});
afterAll(async () => {
  await stack?.stop();
});

/** API paths the page asks for, in order. */
function recordRequests(page: Page): string[] {
  const paths: string[] = [];
  page.on("request", (request) => {
    const url = new URL(request.url());
    if (url.pathname.startsWith("/api/")) paths.push(url.pathname + url.search);
  });
  return paths;
}

describe("page start in Chromium", () => {
  it("the main window hydrates from its snapshot, draws, removes the indicator and asks for the delta", async () => {
    const snapshot = { rev: 7, savedAt: new Date().toISOString(), fragments: [{ id: "cached-1", content: "缓存里的", capturedAt: "2026-03-01T08:00:00Z" }] };
    const { context, page, errors } = await openPage(stack.browser!, "about:blank", {
      signedIn: account,
      storage: { ["qlet.cache.v1:" + account.identifier]: JSON.stringify(snapshot) },
    });
    const paths = recordRequests(page);
    await page.goto(stack.server.url + "/index.html");
    await page.waitForSelector("#boot", { state: "detached" });
    await page.waitForFunction(() => localStorage.getItem("qlet.syncState") !== null);
    expect(paths).not.toContain("/api/fragments?limit=2000");
    expect(paths.filter((p) => p.startsWith("/api/sync"))).toEqual(["/api/sync?since=7"]);
    expect(await page.evaluate(() => localStorage.getItem("qlet.device"))).toMatch(/^web-[0-9a-z]{8}$/);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("the capture window draws its root and asks the service nothing", async () => {
    const { context, page, errors } = await openPage(stack.browser!, "about:blank", { signedIn: account });
    const paths = recordRequests(page);
    await page.goto(stack.server.url + "/index.html?capture=1");
    await page.waitForSelector("#boot", { state: "detached" });
    await page.waitForTimeout(300);
    expect(paths).toEqual([]);
    expect(errors).toEqual([]);
    await context.close();
  });

  it("shows an uncaught error as text at the bottom of the page, and a later rejection's message", async () => {
    const { context, page } = await openPage(stack.browser!, stack.server.url + "/index.html");
    await page.waitForSelector("#boot", { state: "detached" });
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error("<b>坏了</b>");
      });
    });
    const overlay = page.locator("#qlet-err");
    await overlay.waitFor();
    expect(await overlay.textContent()).toBe("页面出错了：<b>坏了</b>");
    expect(await overlay.locator("b").count()).toBe(0);
    const box = await overlay.boundingBox();
    const viewport = page.viewportSize()!;
    expect(Math.round(box!.x)).toBe(12);
    expect(Math.round(viewport.height - (box!.y + box!.height))).toBe(16);

    await page.evaluate(() => {
      void Promise.reject(new Error("后来的拒绝"));
    });
    await page.waitForFunction(() => document.getElementById("qlet-err")?.textContent === "页面出错了：后来的拒绝");
    await context.close();
  });
});
