// Searching what this machine holds, and the weekly digest and insights the
// reference service writes from a few weeks of captures, in Chromium.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";
import { SHOTS } from "./support/journey";
import { api as apiAs, captured as capturedAs } from "./support/api";

const WAIT = { timeout: 20000, interval: 100 };
const NARROW = { width: 390, height: 844 };

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.stop());

const api = <T = unknown>(account: SignedIn, method: string, path: string, body?: unknown) => apiAs<T>(stack.server, account, method, path, body);
const captured = (account: SignedIn, content: string, capturedAt?: string) => capturedAs(stack.server, account, content, capturedAt);

const DAY = 86_400_000;
const BEIJING = 8 * 3_600_000;

/** Moves the service's clock forward by `ms` (0 reads it). */
async function moveClock(ms: number): Promise<number> {
  const answer = await fetch(stack.server.url + "/dev/clock", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ advanceMs: ms }),
  });
  return Date.parse(((await answer.json()) as { now: string }).now);
}

/** Noon in Beijing on the 10th of the month before `now`. */
function lastMonth(now: number): string {
  const local = new Date(now + BEIJING);
  const y = local.getUTCMonth() === 0 ? local.getUTCFullYear() - 1 : local.getUTCFullYear();
  const m = local.getUTCMonth() === 0 ? 12 : local.getUTCMonth();
  return `${y}-${String(m).padStart(2, "0")}-10T12:00:00+08:00`;
}

/**
 * An account with this week's captures (in order), one from last week and one
 * from last month, by the service's clock (digests move it on).
 */
async function weeksOf(thisWeek: string[]): Promise<SignedIn> {
  const now = await moveClock(0);
  const at = (ms: number) => new Date(now - ms).toISOString();
  const account = await signInByEmail(stack.server);
  await captured(account, "上个月和客户开会", lastMonth(now));
  await captured(account, "上周写完了周报", at(7 * DAY));
  for (const [i, text] of thisWeek.entries()) await captured(account, text, at((thisWeek.length - i) * 60_000));
  return account;
}

interface Digest {
  id: string;
  periodStart: string;
  periodEnd: string;
  statsSummary: { total: number };
  moodCoord: { v: number; a: number; confidence: number };
  entries: { id: string; title: string; consumed: boolean; currentResponse: string; responseOptions: string[]; sourceFragIds: string[] }[];
}
const digestOf = async (account: SignedIn) => (await api<Digest[]>(account, "GET", "/api/digests"))[0];

/**
 * Moves the service's clock to the default delivery time (Monday 08:00 in
 * Beijing) that brings the week under way, and returns the digest written then.
 */
async function delivered(account: SignedIn): Promise<Digest> {
  expect(await digestOf(account)).toBeUndefined();
  const now = await moveClock(0);
  const local = new Date(now + BEIJING);
  const monday = Date.UTC(local.getUTCFullYear(), local.getUTCMonth(), local.getUTCDate() - ((local.getUTCDay() + 6) % 7));
  // Next Monday 08:00 on the Beijing clock, as a UTC moment.
  await moveClock(monday + 7 * DAY + 8 * 3_600_000 - BEIJING - now);
  const week = new Date(monday).toISOString().slice(0, 10);
  await expect.poll(async () => (await digestOf(account))?.periodStart, WAIT).toBe(week);
  return digestOf(account);
}

const nav = (page: Page, name: RegExp) => page.getByRole("navigation", { name: "导航" }).getByRole("button", { name });
const cover = (page: Page) => page.getByTestId("weather-cover");
const side = (date: string) => date.slice(5, 10).replace("-", ".");

async function openDigest(page: Page) {
  await nav(page, /^每周回礼/).click();
  await page.getByTestId("digest-entry").first().waitFor(WAIT);
}

describe("search", () => {
  it("finds the fragments stored here with the network gone, in exact case, and opens a hit", async () => {
    const account = await weeksOf(["周五之前把季度预算表发给财务", "Budget review with the team", "随手记一句"]);
    const { context, page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await page.locator("[data-frag-id]", { hasText: "季度预算表" }).first().waitFor(WAIT);
    await context.setOffline(true);

    await page.keyboard.press("Control+K");
    const box = page.getByRole("textbox", { name: "搜索" });
    await box.waitFor(WAIT);
    await expect.poll(() => page.getByTestId("typewriter").textContent(), WAIT).not.toBe("");
    await box.fill("预算");
    await box.press("Enter");
    await expect.poll(() => page.getByTestId("search-header").textContent(), WAIT).toMatch(/^「预算」· 1 条结果 · 本机检索 (<1|\d+)ms$/);
    await page.screenshot({ path: join(SHOTS, "search.png"), animations: "disabled" });

    await box.fill("BUDGET");
    await box.press("Enter");
    await expect.poll(() => page.getByTestId("search-header").textContent(), WAIT).toMatch(/^「BUDGET」· 0 条结果/);
    await page.getByText("没找到？这句话值得留下来。").waitFor(WAIT);

    await box.fill("Budget");
    await box.press("Enter");
    await page.locator("main [data-frag-id]", { hasText: "Budget review" }).click();
    await expect.poll(() => page.getByTestId("detail-sheet").textContent(), WAIT).toContain("Budget review with the team");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("drops the palette down in the narrow layout and opens a hit in the narrow sheet", async () => {
    const account = await weeksOf(["周五之前把季度预算表发给财务", "买咖啡豆"]);
    const stored = (await api<{ content: string; capturedAt: string }[]>(account, "GET", "/api/fragments?limit=2000")).find((f) => f.content.includes("咖啡豆"))!;
    const { context, page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account, viewport: NARROW });
    await page.locator("[data-frag-id]", { hasText: "咖啡豆" }).first().waitFor(WAIT);
    await page.getByRole("button", { name: "检索" }).click();
    const palette = page.getByRole("dialog", { name: "检索" });
    await palette.getByText("全文检索：内容、标签、摘要、来源。").waitFor(WAIT);
    await page.keyboard.type("咖啡");
    const row = palette.locator("[data-frag-id]");
    await expect.poll(() => row.count(), WAIT).toBe(1);
    expect(await row.textContent()).toBe("买咖啡豆" + stored.capturedAt.slice(5, 10));
    await page.keyboard.type("茶");
    await palette.getByText("没搜到。换个词试试。").waitFor(WAIT);
    await palette.getByRole("button", { name: "清空" }).click();
    await page.keyboard.type("咖啡");
    await page.screenshot({ path: join(SHOTS, "search-palette.png"), animations: "disabled" });
    await row.click();
    await page.getByTestId("narrow-detail-sheet").getByText("买咖啡豆").first().waitFor(WAIT);
    await expect.poll(() => palette.isVisible()).toBe(false);
    expect(errors).toEqual([]);
    await context.close();
  });
});

describe("the weekly digest", () => {
  it("shows the service's digest on its cover, keeps an answer across a reload, and lists an entry's sources", async () => {
    const account = await weeksOf(["焦虑得睡不着，压力好大", "明天要交方案，很紧张", "客户催得着急，头疼"]);
    const digest = await delivered(account);
    expect(digest.moodCoord.confidence).toBeGreaterThanOrEqual(0.4);
    expect(digest.moodCoord.v).toBeLessThan(0.4);
    expect(digest.moodCoord.a).toBeGreaterThan(0.6);
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await openDigest(page);
    expect(await page.getByTestId("digest-period").textContent()).toBe(`${side(digest.periodStart)} – ${side(digest.periodEnd)}`);
    expect(await page.getByTestId("digest-count").textContent()).toBe(`你扔进来 ${digest.statsSummary.total} 条，我理出了这些东西。`);
    await cover(page).screenshot({ path: join(SHOTS, "digest-tense.png"), animations: "disabled" });

    const entries = page.getByTestId("digest-entry");
    expect(await entries.count()).toBe(digest.entries.length);
    const first = digest.entries[0];
    await entries.first().getByRole("button", { name: first.responseOptions[1] }).click();
    await entries.first().getByText(`已记下你的回应：「${first.responseOptions[1]}」`).waitFor(WAIT);
    await expect.poll(async () => (await digestOf(account)).entries[0], WAIT).toMatchObject({ consumed: true, currentResponse: first.responseOptions[1] });
    expect(await page.getByTestId("digest-answered").textContent()).toBe(`1/${digest.entries.length} 已回应`);

    await page.reload();
    await openDigest(page);
    await entries.first().getByText(`已记下你的回应：「${first.responseOptions[1]}」`).waitFor(WAIT);
    expect(await page.getByTestId("digest-answered").textContent()).toBe(`1/${digest.entries.length} 已回应`);

    await entries.first().getByRole("button", { name: `来自 ${first.sourceFragIds.length} 条碎片 ›` }).click();
    const sources = entries.first().getByRole("list", { name: "来源碎片" }).getByRole("button");
    expect(await sources.count()).toBe(first.sourceFragIds.length);
    await sources.first().click();
    await page.getByTestId("detail-sheet").waitFor(WAIT);
    expect(errors).toEqual([]);
  });

  it.each([
    ["clear", ["周末很轻松，在家放松", "心情平静，很舒服", "今天很满意，也很放松"], (m: Digest["moodCoord"]) => m.v > 0.6 && m.a < 0.4],
    ["fog", ["整理了书架", "去超市买了牛奶"], (m: Digest["moodCoord"]) => m.confidence === 0],
  ])("draws a %s week", async (mood, texts, fits) => {
    const account = await weeksOf(texts);
    expect(fits((await delivered(account)).moodCoord)).toBe(true);
    const { page, context } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await openDigest(page);
    const dark = await cover(page).evaluate((el) => el.classList.contains("dark-text"));
    expect(dark).toBe(true);
    await cover(page).screenshot({ path: join(SHOTS, `digest-${mood}.png`), animations: "disabled" });
    await context.close();
  });

  it("stops the weekly digest on the service, and the settings screen's switch brings it back", async () => {
    const account = await weeksOf(["和客户开会很顺利"]);
    await delivered(account);
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await openDigest(page);
    await page.getByRole("button", { name: "不再每周寄给我" }).click();
    await page.getByText("已不再每周寄送 · 可在设置里恢复").waitFor(WAIT);
    // The switch is shown at once and sent: the service has it once its answer is in.
    await expect.poll(async () => (await api<{ enabled: boolean }>(account, "GET", "/api/digests/subscription")).enabled, WAIT).toBe(false);

    await nav(page, /^设置/).click();
    const weekly = page.getByRole("switch", { name: "每周回礼" });
    await expect.poll(() => weekly.getAttribute("aria-checked"), WAIT).toBe("false");
    await weekly.click();
    await expect.poll(() => weekly.getAttribute("aria-checked"), WAIT).toBe("true");
    await expect.poll(async () => (await api<{ enabled: boolean }>(account, "GET", "/api/digests/subscription")).enabled, WAIT).toBe(true);
    expect(errors).toEqual([]);
  });
});

describe("the settings that drive the digest", () => {
  const NEUTRAL_S1 = "rgb(221,219,212)"; // the fog cover of an unsure week
  const s1 = (page: Page) => cover(page).evaluate((el) => (el as HTMLElement).style.getPropertyValue("--s1"));
  interface Settings {
    deliveryTime: string;
    utcOffset: number;
    weeklyDigest: boolean;
    moodCover: boolean;
  }
  /** The next moment of the account's delivery time on its own clock, and the Monday of the week it brings. */
  async function nextMoment(account: SignedIn): Promise<{ at: number; week: string }> {
    const s = await api<Settings>(account, "GET", "/api/me/settings");
    const [day, hm] = s.deliveryTime.split(" ");
    const weekday = ["周一", "周二", "周三", "周四", "周五", "周六", "周日"].indexOf(day) + 1;
    const [h, m] = hm.split(":").map(Number);
    const now = await moveClock(0);
    const offset = s.utcOffset * 60_000;
    const local = new Date(now + offset);
    const today = Date.UTC(local.getUTCFullYear(), local.getUTCMonth(), local.getUTCDate());
    let date = today + (weekday - (((local.getUTCDay() + 6) % 7) + 1)) * DAY;
    if (date + (h * 60 + m) * 60_000 - offset <= now) date += 7 * DAY;
    const monday = weekday === 7 ? date - 6 * DAY : date - ((weekday - 1) + 7) * DAY;
    return { at: date + (h * 60 + m) * 60_000 - offset, week: new Date(monday).toISOString().slice(0, 10) };
  }

  it("turns the mood cover, the delivery time and the weekly digest from the settings screen, and the digest follows on every device", async () => {
    const account = await weeksOf(["焦虑得睡不着，压力好大", "明天要交方案，很紧张", "客户催得着急，头疼"]);
    const first = await delivered(account);
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    const second = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    // The page tells the service its wall clock; moments below follow it.
    const pageOffset = await page.evaluate(() => -new Date().getTimezoneOffset() || 0);
    await expect.poll(async () => (await api<Settings>(account, "GET", "/api/me/settings")).utcOffset, WAIT).toBe(pageOffset);
    await openDigest(page);
    expect(await s1(page)).not.toBe(NEUTRAL_S1);

    // Mood cover off: the same digest under the neutral cover, here and, after its sync, in the other browser.
    await nav(page, /^设置/).click();
    await page.getByRole("switch", { name: "心情氛围封面" }).click();
    await expect.poll(async () => (await api<Settings>(account, "GET", "/api/me/settings")).moodCover, WAIT).toBe(false);
    await openDigest(page);
    expect(await s1(page)).toBe(NEUTRAL_S1);
    await second.page.reload();
    await openDigest(second.page);
    await expect.poll(() => s1(second.page), WAIT).toBe(NEUTRAL_S1);

    // Delivery on Sunday evening: the week under way arrives at 20:00 that Sunday, on this page's clock.
    await nav(page, /^设置/).click();
    await page.getByRole("group", { name: "送达时刻" }).getByRole("button", { name: "周一 08:00" }).click();
    await expect.poll(async () => (await api<Settings>(account, "GET", "/api/me/settings")).deliveryTime, WAIT).toBe("周日 20:00");
    const sunday = await nextMoment(account);
    await captured(account, "周末在家整理书架", new Date(Date.parse(sunday.week + "T12:00:00Z")).toISOString());
    await moveClock(sunday.at - 60_000 - (await moveClock(0)));
    expect((await digestOf(account)).periodStart).toBe(first.periodStart);
    await moveClock(60_000);
    await expect.poll(async () => (await digestOf(account)).periodStart, WAIT).toBe(sunday.week);

    // Weekly digest off: the next Sunday brings nothing, and the last digest stays readable.
    await page.getByRole("switch", { name: "每周回礼" }).click();
    await expect.poll(async () => (await api<{ enabled: boolean }>(account, "GET", "/api/digests/subscription")).enabled, WAIT).toBe(false);
    const off = await nextMoment(account);
    await captured(account, "又是一周", new Date(Date.parse(off.week + "T12:00:00Z")).toISOString());
    await moveClock(off.at - (await moveClock(0)));
    await expect.poll(async () => (await api<{ handledWeek: string }>(account, "GET", "/api/digests/subscription")).handledWeek, WAIT).toBe(off.week);
    expect((await digestOf(account)).periodStart).toBe(sunday.week);
    await page.getByRole("switch", { name: "每周回礼" }).click();
    await expect.poll(async () => (await api<{ enabled: boolean }>(account, "GET", "/api/digests/subscription")).enabled, WAIT).toBe(true);
    const on = await nextMoment(account);
    await captured(account, "新的一周", new Date(Date.parse(on.week + "T12:00:00Z")).toISOString());
    await moveClock(on.at - (await moveClock(0)));
    await expect.poll(async () => (await digestOf(account)).periodStart, WAIT).toBe(on.week);
    const weeks = (await api<Digest[]>(account, "GET", "/api/digests")).map((d) => d.periodStart);
    expect(weeks).toEqual([on.week, sunday.week]);

    // The other browser, signed in all along, sees the switches after its sync.
    await nav(second.page, /^设置/).click();
    await expect.poll(() => second.page.getByRole("group", { name: "送达时刻" }).getByRole("button").textContent(), WAIT).toBe("周日 20:00");
    expect(await second.page.getByRole("switch", { name: "心情氛围封面" }).getAttribute("aria-checked")).toBe("false");
    expect(await second.page.getByRole("switch", { name: "每周回礼" }).getAttribute("aria-checked")).toBe("true");
    expect(errors).toEqual([]);
    expect(second.errors).toEqual([]);
  });
});

describe("insights", () => {
  it("turns on and off, the list following the service's answer", async () => {
    const account = await weeksOf(["和客户开会", "需求评审", "周报交给老板"]);
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
    await nav(page, /^洞察/).click();
    await page.getByTestId("insights-off").waitFor(WAIT);
    await page.getByRole("switch", { name: "开启洞察" }).click();
    await page.getByTestId("insight").first().waitFor(WAIT);
    const served = await api<{ enabled: boolean; items: { body: string }[] }>(account, "GET", "/api/insights");
    expect(served.enabled).toBe(true);
    expect(served.items.length).toBeGreaterThan(0);
    expect(await page.getByTestId("insight").locator("p").first().allTextContents()).toEqual([served.items[0].body]);
    expect(await page.getByTestId("insight").count()).toBe(served.items.length);
    expect(await page.evaluate(() => localStorage.getItem("qlet.insights"))).toBe("1");

    await page.getByRole("switch", { name: "开启洞察" }).click();
    await page.getByTestId("insights-off").waitFor(WAIT);
    await expect.poll(async () => (await api<{ enabled: boolean }>(account, "GET", "/api/insights")).enabled, WAIT).toBe(false);
    expect(await page.evaluate(() => localStorage.getItem("qlet.insights"))).toBe("0");
    expect(errors).toEqual([]);
  });
});
