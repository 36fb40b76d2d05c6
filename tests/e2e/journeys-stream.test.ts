// Capturing into the time stream and watching the service organise it, in Chromium.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";
import { SHOTS } from "./support/journey";

const WAIT = { timeout: 20000, interval: 100 };

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.stop());

async function capture(page: Page, text: string) {
  const editor = page.getByTestId("stream").locator("[contenteditable=true]").first();
  await editor.click();
  await page.keyboard.type(text);
  await page.keyboard.press("Control+Enter");
}

const card = (page: Page, text: string) => page.locator("[data-frag-id]", { hasText: text });
const badge = (page: Page, text: string) => card(page, text).getByTestId("state-badge").textContent();

async function post(account: SignedIn, path: string, body: unknown) {
  const response = await fetch(stack.server.url + path, {
    method: "POST",
    headers: { "content-type": "application/json", authorization: "Bearer " + account.token },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${await response.text()}`);
}

describe("capturing from the stream's composer", () => {
  it("lands a placeholder, follows it to ready with its category, and starts the next load from the snapshot", async () => {
    const account = await signInByEmail(stack.server);
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await page.getByTestId("stream").waitFor(WAIT);

    // The first moments are caught by watching the badge from inside the page.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { badgesSeen: string[] }).badgesSeen = seen;
      new MutationObserver(() => {
        for (const el of document.querySelectorAll("[data-frag-id] [data-testid=state-badge]")) {
          const text = el.textContent ?? "";
          if (seen.at(-1) !== text) seen.push(text);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await capture(page, "明天下午三点和王总开会讨论预算");
    await expect.poll(() => badge(page, "王总"), WAIT).toBe("已就绪");
    const seen = await page.evaluate(() => (window as unknown as { badgesSeen: string[] }).badgesSeen);
    expect(seen[0]).toBe("还没送到服务器");
    expect(seen).toContain("整理中 · 稍后自动更新");
    expect(seen.at(-1)).toBe("已就绪");
    // Only placeholders land; the stored record that replaced it does not land again.
    const landing = await page.locator(".frag-landing [data-frag-id]").evaluateAll((els) => els.map((el) => el.getAttribute("data-frag-id")));
    expect(landing.filter((id) => !id?.startsWith("local-"))).toEqual([]);
    await card(page, "王总").screenshot({ path: join(SHOTS, "capture-card.png") });

    // The next load draws from the snapshot before the service has answered anything.
    // The snapshot is written after a sync; ask for one so it holds the organised record.
    await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
    await page.waitForFunction(
      () => {
        const key = Object.keys(localStorage).find((k) => k.startsWith("qlet.cache.v1:"));
        const snap = key && JSON.parse(localStorage.getItem(key)!);
        return snap?.fragments?.some((f: { content: string; state: string }) => f.content.includes("王总") && f.state === "ready");
      },
      null,
      WAIT,
    );
    // The service's answers are held until the card is drawn, so it can only come from the snapshot.
    let answer!: () => void;
    const held = new Promise<void>((resolve) => (answer = resolve));
    await page.route("**/api/**", async (route) => {
      await held;
      await route.continue().catch(() => {});
    });
    await page.reload();
    await card(page, "王总").waitFor(WAIT);
    expect(await badge(page, "王总")).toBe("已就绪");
    answer();
    await page.unroute("**/api/**");

    // The category the service gave it shows on the narrow card's chip.
    const category = await page.evaluate(() => {
      const key = Object.keys(localStorage).find((k) => k.startsWith("qlet.cache.v1:"))!;
      return JSON.parse(localStorage.getItem(key)!).fragments.find((f: { content: string }) => f.content.includes("王总")).category as string;
    });
    expect(category).toBeTruthy();
    await page.setViewportSize({ width: 420, height: 800 });
    await expect.poll(() => card(page, "王总").textContent(), WAIT).toContain(category);
    expect(errors).toEqual([]);
  });

  it("keeps an offline capture, says so, and sends it once the network is back", async () => {
    const account = await signInByEmail(stack.server);
    const { page, context } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await page.getByTestId("stream").waitFor(WAIT);

    await context.setOffline(true);
    await capture(page, "地铁里想到的：周报改成周四交");
    await expect.poll(() => page.getByTestId("delivery-line").textContent(), WAIT).toContain(
      "有 1 条还没送到服务器，已存在本机，联网后会自动补发",
    );
    expect(await badge(page, "周报")).toBe("还没送到服务器");

    await context.setOffline(false);
    await expect.poll(() => page.getByTestId("delivery-line").count(), WAIT).toBe(0);
    await expect.poll(() => badge(page, "周报"), WAIT).toBe("已就绪");
    expect(await page.evaluate(() => localStorage.getItem("qlet.outbox"))).toBe("[]");
  });
});

describe("layouts and looks", () => {
  let account: SignedIn;
  beforeAll(async () => {
    account = await signInByEmail(stack.server);
    const day = (offsetDays: number, h: number, m: number) => {
      const d = new Date(2026, 5, 21 - offsetDays, h, m);
      return d.toISOString();
    };
    const notes: [string, string][] = [
      [day(0, 9, 12), "早上和老王对了一下排期，**预算**要砍两成，#工作 下周二前给方案"],
      [day(0, 9, 40), "想到一个标题：把飞过的念头轻轻接住"],
      [day(0, 13, 5), "午饭后读完《置身事内》第三章，地方财政那段值得再看一遍，尤其是土地财政和城投的关系"],
      [day(0, 16, 30), "买猫粮 #生活"],
      [day(1, 21, 10), "睡前：明天记得给妈妈打电话"],
      [day(1, 8, 0), "周会要点：上线时间定在月底，风险是人手不够"],
    ];
    for (const [capturedAt, content] of notes) {
      await post(account, "/api/fragments", { content, channel: "hotkey", clientId: "c" + Math.random().toString(36).slice(2, 12), capturedAt });
    }
  });

  async function openAt(time: Date, viewport: { width: number; height: number }, path = "/") {
    const opened = await openPage(stack.browser!, "about:blank", { signedIn: account, viewport });
    await opened.page.clock.setFixedTime(time);
    await opened.page.goto(stack.server.url + path);
    return opened;
  }

  it("draws the capture window's card at the window's size", async () => {
    const { page, errors } = await openAt(new Date(2026, 5, 21, 10, 30), { width: 560, height: 200 }, "/index.html?capture=1");
    const editor = page.locator("[contenteditable=true]").first();
    await editor.waitFor(WAIT);
    await editor.click();
    await page.keyboard.type("周五前把预算表发给老王");
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(SHOTS, "capture-window.png") });
    expect(errors).toEqual([]);
  });

  it("switches between narrow at 767 px and wide at 768 px", async () => {
    const { page } = await openAt(new Date(2026, 5, 21, 10, 30), { width: 768, height: 800 });
    await page.locator("[data-layout=wide]").waitFor(WAIT);
    await page.setViewportSize({ width: 767, height: 800 });
    await page.locator("[data-layout=narrow]").waitFor(WAIT);
    expect(await page.getByRole("navigation", { name: "导航" }).getByRole("button").allTextContents()).toEqual(["时间流", "主题", "文件夹", "洞察", "我的"]);
    await page.setViewportSize({ width: 768, height: 800 });
    await page.locator("[data-layout=wide]").waitFor(WAIT);
    expect(await page.getByRole("navigation", { name: "导航" }).getByRole("button").allTextContents()).toEqual([
      "时间流", "检索", "主题", "文件夹", "实体", "每周回礼●", "洞察", "设置",
    ]);
    await page.getByRole("button", { name: "每周回礼" }).click();
    expect(await page.getByTestId("digest-dot").count()).toBe(0);
    await page.getByRole("button", { name: "时间流" }).click();
    expect(await page.getByTestId("digest-dot").count()).toBe(1);
  });

  it.each([
    ["stream-day.png", new Date(2026, 5, 21, 10, 30), null, "上午"],
    ["stream-night.png", new Date(2026, 5, 21, 22, 10), "night", "星夜"],
  ])("draws the wide stream in its look: %s", async (file, time, look, skyName) => {
    const { page } = await openAt(time, { width: 1280, height: 860 });
    await expect.poll(() => page.locator("[data-frag-id]").count(), WAIT).toBe(6);
    await expect.poll(() => page.getByText("整理中 · 稍后自动更新").count(), WAIT).toBe(0);
    expect(await page.evaluate(() => document.documentElement.getAttribute("data-sky"))).toBe(look);
    expect(await page.getByTestId("sky-name").textContent()).toBe("此刻 · " + skyName);
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(500);
    await page.screenshot({ path: join(SHOTS, file) });
  });

  it("draws the narrow stream on the live sky", async () => {
    const { page } = await openAt(new Date(2026, 5, 21, 17, 40), { width: 420, height: 860 });
    await page.locator("[data-layout=narrow]").waitFor(WAIT);
    await expect.poll(() => page.locator("[data-frag-id]").count(), WAIT).toBe(6);
    expect(await page.getByText("JUN 21 · 17:40").count()).toBe(1);
    await page.evaluate(() => document.fonts.ready);
    await page.waitForTimeout(3500);
    await page.screenshot({ path: join(SHOTS, "stream-narrow.png") });
  });
});
