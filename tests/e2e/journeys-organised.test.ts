// Browsing and correcting what the service organised: topics (rename, past
// briefs, export, merge and undo), folders with their usage reports, and an
// entity's merge question, in Chromium against the reference service.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";
import { SHOTS } from "./support/journey";
import { api as serviceApi } from "./support/api";

const WAIT = { timeout: 30000, interval: 150 };
const DAY = 86_400_000;
// The service dates weeks and days on this clock; the page shows them on its own.
const ZONE = "Asia/Shanghai";

let stack: Stack;
let account: SignedIn;
let seq = 0;

beforeAll(async () => {
  stack = await startStack();
  account = await signInByEmail(stack.server);
});
afterAll(() => stack?.stop());

const api = <T = unknown>(method: string, path: string, body?: unknown) => serviceApi<T>(stack.server, account, method, path, body);

const post = (content: string, capturedAt: Date) =>
  api("POST", "/api/fragments", { content, channel: "hotkey", clientId: "j-" + ++seq, capturedAt: capturedAt.toISOString() });

interface TopicRecord {
  id: string;
  name: string;
  memberCount: number;
}

/** How many fragments the service counts in a topic. */
const members = async (name: string) => (await api<TopicRecord[]>("GET", "/api/topics")).find((t) => t.name === name)?.memberCount ?? 0;

/** Waits until the service has organised everything it was given (also in set-up, where expect.poll is not allowed). */
async function organised() {
  const deadline = Date.now() + WAIT.timeout;
  while ((await api<{ fragments: unknown[] }>("GET", "/api/fragments/pending")).fragments.length > 0) {
    if (Date.now() > deadline) throw new Error("the service did not organise the captures in time");
    await new Promise((resolve) => setTimeout(resolve, WAIT.interval));
  }
}

async function open(page: Page, screen: "主题" | "文件夹" | "实体") {
  await page.getByRole("navigation", { name: "导航" }).getByRole("button", { name: screen, exact: true }).click();
}

const chip = (page: Page, name: string) => page.getByTestId("topic-chips").getByRole("button", { name: new RegExp("^" + name) });
const title = (page: Page) => page.getByTestId("topic-title").textContent();

async function shot(page: Page, file: string) {
  await page.evaluate(() => document.querySelector("[data-scroll=content]")?.scrollTo(0, 0));
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(SHOTS, file) });
}

describe("the organised collection", () => {
  let page: Page;

  beforeAll(async () => {
    const now = Date.now();
    const at = (daysAgo: number, minutes = 0) => new Date(now - daysAgo * DAY - minutes * 60_000);
    // Work this week and the week before (enough for both weeks' briefs), reading,
    // and 老王 on three days, with 王总 who may be the same person.
    for (const [text, days] of [
      ["上周和客户开会对需求", 7],
      ["上周客户要改方案", 7],
      ["上周的周报交给老板了", 7],
      ["和老王对了一下排期", 2],
      ["老王说下周再聚", 1],
      ["王总说预算要砍", 1],
      ["读完《置身事内》第三章，地方财政那段值得再看", 1],
      ["读书笔记：作者讲土地财政", 0],
    ] as const)
      await post(text, at(days, 30));
    await organised();

    ({ page } = await openPage(stack.browser!, stack.server.url + "/", {
      signedIn: account,
      viewport: { width: 1280, height: 900 },
      timezoneId: ZONE,
      permissions: ["clipboard-read", "clipboard-write"],
    }));
    await page.getByTestId("stream").waitFor(WAIT);
    // The last notes come from the stream's composer, as a user writes them.
    for (const text of ["和客户开会对需求，老王也在", "客户要改方案，周五前给"]) {
      await page.getByTestId("stream").locator("[contenteditable=true]").first().click();
      await page.keyboard.type(text);
      await page.keyboard.press("Control+Enter");
      await page.locator("[data-frag-id]", { hasText: text }).getByText("已就绪").waitFor(WAIT);
    }
    // One more from elsewhere (another device, say): the open page hears of it at its next sync.
    await post("周报写完交给老板", new Date());
    await organised();
    await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
  });

  it("shows the topics the service grew, renames one and keeps the name through a reload and a new capture", async () => {
    await open(page, "主题");
    // The screen follows the sync that brings the last capture's topic.
    const work = await members("工作");
    expect(work).toBeGreaterThanOrEqual(6);
    await expect.poll(() => chip(page, "工作").textContent(), WAIT).toMatch(new RegExp(`^工作 ${work} `));
    await chip(page, "工作").click();
    expect(await title(page)).toBe("工作");
    await expect.poll(() => page.getByTestId("brief").textContent(), WAIT).toMatch(/本周 \d+ 条 · 每句可回溯源01这周记了/);
    await shot(page, "topics-wide.png");

    await page.getByRole("button", { name: "改名", exact: true }).click();
    const input = page.getByRole("textbox", { name: "新的主题名" });
    await input.fill("客户项目");
    await input.press("Enter");
    await expect.poll(() => title(page), WAIT).toBe("客户项目");
    expect(await page.getByText("你改的名").count()).toBe(1);

    await page.reload();
    await open(page, "主题");
    await chip(page, "客户项目").click();
    expect(await title(page)).toBe("客户项目");

    await post("客户又来电话改需求", new Date());
    await organised();
    await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
    await expect.poll(() => chip(page, "客户项目").textContent(), WAIT).toMatch(new RegExp(`^客户项目 ${work + 1} `));
    expect(await chip(page, "工作").count()).toBe(0);
  });

  it("shows last week's brief and copies the topic as a document", async () => {
    await chip(page, "客户项目").click();
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => page.getByTestId("brief").textContent(), WAIT).toContain("这周记了 3 条");
    expect(await page.getByTestId("week-label").textContent()).toMatch(/^\d\d\.\d\d – \d\d\.\d\d$/);
    await page.keyboard.press("ArrowRight");
    expect(await page.getByTestId("week-label").textContent()).toBe("本周");

    await page.getByRole("button", { name: "导出文稿" }).click();
    await expect.poll(() => page.getByTestId("topic-notice").textContent(), WAIT).toBe("文稿已复制，粘贴即用");
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const lines = copied.split("\n");
    expect(lines.slice(0, 2)).toEqual(["# 客户项目", ""]);
    expect(lines[2]).toMatch(/^> Quillet · 主题导出 · \d+月\d+日$/);
    expect(lines).toContain("## 简报");
    expect(copied).toMatch(/\n- \[\d\d\/\d\d\] .*客户又来电话改需求/);
  });

  it("merges a topic into another and undoes it from the events", async () => {
    const reading = await members("阅读");
    expect(reading).toBeGreaterThan(0);
    await chip(page, "阅读").click();
    await page.getByRole("button", { name: "并入…" }).click();
    await page.getByTestId("merge-panel").getByRole("combobox").selectOption({ label: "客户项目" });
    await page.getByTestId("merge-panel").getByRole("button", { name: "并入", exact: true }).click();
    await expect.poll(() => title(page), WAIT).toBe("客户项目");
    await expect.poll(() => chip(page, "阅读").count(), WAIT).toBe(0);
    const merged = page.getByTestId("topic-event").filter({ hasText: `并入了 ${reading} 条碎片` });
    await merged.getByRole("button", { name: "撤销" }).click();
    await expect.poll(() => chip(page, "阅读").count(), WAIT).toBe(1);
    expect(await chip(page, "阅读").textContent()).toMatch(new RegExp(`^阅读 ${reading} `));
    expect(await page.getByTestId("topic-event").first().textContent()).toContain("分出");
  });

  it("opens a drawer's compartment, lists its files and reports the use to the service", async () => {
    await open(page, "文件夹");
    await page.getByRole("button", { name: /^项目与会议/ }).click();
    await expect.poll(() => page.getByTestId("folder-title").textContent(), WAIT).toBe("工作事务 · 项目与会议");
    expect(await page.getByTestId("file-list").locator("[data-frag-id]").count()).toBe(await members("客户项目"));
    await page.getByRole("button", { name: /^客户项目/ }).click();
    expect(await page.getByTestId("folder-title").textContent()).toBe("客户项目");
    const score = async (id: string) =>
      (await api<{ id: string; usageScore: number }[]>("GET", "/api/folders")).find((f) => f.id === id)?.usageScore ?? 0;
    // One view and one open each for the compartment and its drawer.
    await expect.poll(() => score("c-work"), WAIT).toBeGreaterThan(2.9);
    await expect.poll(() => score("d-work"), WAIT).toBeGreaterThan(2.9);
    const pool = (await api<{ content: string; category?: string }[]>("GET", "/api/fragments?limit=2000")).filter((f) => !f.category);
    expect(pool.length).toBeGreaterThan(0);
    await page.getByRole("button", { name: /未归入池/ }).click();
    expect(await page.getByTestId("file-list").locator("[data-frag-id]").count()).toBe(pool.length);
    await page.getByRole("button", { name: /未归入池/ }).click();
    await page.getByRole("button", { name: /^项目与会议/ }).click();
    await shot(page, "folders-wide.png");
  });

  it("answers an entity's merge question once and for all", async () => {
    await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
    await open(page, "实体");
    const detail = page.getByTestId("entity-detail");
    await expect.poll(() => detail.locator("h3").textContent(), WAIT).toBe("老王");
    expect(await detail.textContent()).toContain("人物 · 3 次提及");
    const question = page.getByTestId("merge-question").filter({ hasText: "「王总」是同一个人/事吗？" });
    await question.waitFor(WAIT);
    await shot(page, "entities-wide.png");

    await question.getByRole("button", { name: "是，合并" }).click();
    await expect.poll(() => detail.textContent(), WAIT).toContain("4 次提及");
    expect(await detail.textContent()).toContain("也叫：王总");
    expect(await page.getByTestId("entity-timeline").locator("li").count()).toBe(4);

    await page.reload();
    await open(page, "实体");
    await expect.poll(() => page.getByTestId("entity-detail").textContent(), WAIT).toContain("4 次提及");
    expect(await page.getByTestId("merge-question").filter({ hasText: "王总" }).count()).toBe(0);
  });

  it("shows the narrow topics and folders tabs", async () => {
    await page.setViewportSize({ width: 420, height: 860 });
    await page.locator("[data-layout=narrow]").waitFor(WAIT);
    const tabs = page.getByRole("navigation", { name: "导航" });
    await tabs.getByRole("button", { name: "主题" }).click();
    await page.getByRole("button", { name: /^客户项目/ }).click();
    await page.locator("[data-frag-id]").first().waitFor(WAIT);
    await shot(page, "topics-narrow.png");
    await page.getByRole("tab", { name: "实体" }).click();
    await page.getByRole("button", { name: /老王/ }).click();
    await expect.poll(() => page.locator("[data-frag-id]").count(), WAIT).toBe(4);
    await tabs.getByRole("button", { name: "文件夹" }).click();
    await page.getByRole("button", { name: /^项目与会议/ }).click();
    await page.getByText("工作事务 · 项目与会议 · 文件").waitFor(WAIT);
    await shot(page, "folders-narrow.png");
  });
});
