// Combing a long fragment into piles in the wide detail sheet, against the reference service.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, signInByEmail, type SignedIn } from "./support";
import { SHOTS, WAIT, fileStack } from "./support/journey";
import { api as apiAs } from "./support/api";

const stackOf = fileStack();

const api = <T = unknown>(account: SignedIn, method: string, path: string, body?: unknown) =>
  apiAs<T>(stackOf().server, account, method, path, body);

const CONTENT =
  "今天和老王聊新版首页。第一，首屏要不要保留轮播，他觉得转化差。第二，搜索框放到最上面，但要先看数据。第三，人手不够，月底上线有风险。";

/** Drags the mouse across the text from one character to another, as a reader would. */
async function dragSelect(page: Page, from: string, to: string) {
  const box = await page.getByTestId("comb-segments").evaluate(
    (root, [a, b]) => {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      const spots: { x: number; y: number }[] = [];
      const text: Text[] = [];
      while (walker.nextNode()) text.push(walker.currentNode as Text);
      for (const [needle, atEnd] of [[a, false], [b, true]] as const) {
        for (const node of text) {
          const i = node.data.indexOf(needle);
          if (i < 0) continue;
          const range = document.createRange();
          const at = atEnd ? i + needle.length - 1 : i;
          range.setStart(node, at);
          range.setEnd(node, at + 1);
          const r = range.getBoundingClientRect();
          spots.push({ x: atEnd ? r.right - 1 : r.left + 1, y: r.top + r.height / 2 });
          break;
        }
      }
      return spots;
    },
    [from, to] as const,
  );
  await page.mouse.move(box[0].x, box[0].y);
  await page.mouse.down();
  await page.mouse.move(box[1].x, box[1].y, { steps: 8 });
  await page.mouse.up();
}

interface Pile {
  id: string;
  status: string;
  free?: boolean;
  title?: string;
  quoteStart?: number;
  quoteEnd?: number;
  quoteText?: string;
  spawned: boolean;
  thoughts: { who: string; txt: string }[];
}

describe("the comb view", () => {
  it("marks passages with the mouse, keeps piles, statuses and thoughts, and splits one off into the stream", async () => {
    const account = await signInByEmail(stackOf().server);
    const { fragment } = await api<{ fragment: { id: string } }>(account, "POST", "/api/fragments", {
      content: CONTENT,
      channel: "hotkey",
      clientId: `comb-${process.pid}`,
    });
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account, viewport: { width: 1280, height: 860 } });
    const piles = () => api<{ items: Pile[] }>(account, "GET", `/api/fragments/${fragment.id}/comb`).then((r) => r.items);
    await page.locator(`[data-frag-id="${fragment.id}"]`).first().click();
    const sheet = page.getByTestId("detail-sheet");
    await sheet.getByRole("button", { name: "梳理" }).click();
    await expect.poll(() => sheet.evaluate((el) => el.getBoundingClientRect().width), WAIT).toBeCloseTo(880, 0);
    await sheet.getByText("在左边原文里划选一段试试").waitFor(WAIT);
    expect(await sheet.getByTestId("comb-progress").textContent()).toBe("已想清 0/0");
    // Side by side at 1024 px and wider.
    const [text, column] = await Promise.all([sheet.getByTestId("comb-text").boundingBox(), sheet.getByTestId("piles").boundingBox()]);
    expect(column!.x).toBeGreaterThan(text!.x + text!.width - 1);
    expect(column!.width).toBeCloseTo(340, 0);

    // A passage marked with the mouse.
    await dragSelect(page, "第一", "转化差。");
    await sheet.getByRole("button", { name: "立为小堆" }).click();
    await expect.poll(async () => (await piles()).length, WAIT).toBe(1);
    const [first] = await piles();
    expect(first).toMatchObject({ quoteStart: CONTENT.indexOf("第一"), quoteEnd: CONTENT.indexOf("转化差。") + 4, free: false });
    expect(first.quoteText).toBe(CONTENT.slice(first.quoteStart, first.quoteEnd));
    await expect.poll(() => sheet.locator("mark").count(), WAIT).toBe(1);

    // An overlap is refused; a passage touching it at its end is not.
    await dragSelect(page, "轮播", "第二");
    await page.getByTestId("comb-notice").filter({ hasText: "这段已经有小堆了" }).waitFor(WAIT);
    expect(await sheet.getByRole("button", { name: "立为小堆" }).count()).toBe(0);
    await dragSelect(page, "第三", "有风险。");
    await sheet.getByRole("button", { name: "立为小堆" }).click();
    await expect.poll(async () => (await piles()).length, WAIT).toBe(2);

    // A free pile, renamed.
    await sheet.getByRole("button", { name: "+ 凭空建堆" }).click();
    const title = sheet.getByLabel("小堆标题");
    await title.waitFor(WAIT);
    await title.fill("首页改版的取舍");
    await title.press("Enter");
    await expect.poll(async () => (await piles()).find((p) => p.free)?.title, WAIT).toBe("首页改版的取舍");

    // The status of the risk pile cycles todo → thinking → done.
    const risk = sheet.locator("article", { hasText: "人手不够" });
    await risk.getByTestId("pile-status").click();
    await expect.poll(() => risk.getByTestId("pile-status").textContent(), WAIT).toBe("在想");
    await risk.getByTestId("pile-status").click();
    await expect.poll(() => risk.getByTestId("pile-status").textContent(), WAIT).toBe("已想清");
    expect(await sheet.getByTestId("comb-progress").textContent()).toBe("已想清 1/3");

    // One thought of every kind on the risk pile.
    const kinds = ["我的疑问", "方向", "风险", "老板意见", "以后再说"];
    for (const [i, kind] of kinds.entries()) {
      await risk.getByLabel("想法种类").selectOption(kind);
      await risk.getByPlaceholder("想法，回车记下").fill(`想法${i + 1}`);
      await risk.getByPlaceholder("想法，回车记下").press("Enter");
      await risk.getByText(`想法${i + 1}`).waitFor(WAIT);
    }
    await expect.poll(async () => (await piles()).find((p) => p.quoteText?.includes("人手"))?.thoughts.map((t) => t.who), WAIT).toEqual(kinds);
    await sheet.screenshot({ path: join(SHOTS, "comb.png") });

    // Leaving and coming back loads the same piles from the service.
    await sheet.getByRole("button", { name: "← 返回阅读" }).click();
    await sheet.getByRole("button", { name: "梳理" }).click();
    await expect.poll(() => sheet.locator("article", { hasText: "人手不够" }).getByTestId("pile-status").textContent(), WAIT).toBe("已想清");
    expect(await sheet.getByTestId("comb-progress").textContent()).toBe("已想清 1/3");

    // Split off: a new capture in the stream with the pile's passage and thoughts.
    await sheet.locator("article", { hasText: "人手不够" }).getByRole("button", { name: "拆成新碎片" }).click();
    await sheet.locator("article", { hasText: "人手不够" }).getByText("已拆出 ✓").waitFor(WAIT);
    await page.getByTestId("comb-notice").filter({ hasText: "已拆出为新碎片，在时间流里" }).waitFor(WAIT);
    await expect.poll(async () => (await piles()).find((p) => p.quoteText?.includes("人手"))?.spawned, WAIT).toBe(true);
    await sheet.getByRole("button", { name: "关闭" }).click();
    const spawned = page.locator("[data-frag-id]", { hasText: "【梳理拆出】" });
    await spawned.first().waitFor(WAIT);
    await expect
      .poll(async () => (await api<{ content: string }[]>(account, "GET", "/api/fragments?limit=2000")).some((f) => f.content.startsWith("【梳理拆出】")), WAIT)
      .toBe(true);
    const all = await api<{ id: string; content: string; title?: string; deep?: { title?: string } }[]>(account, "GET", "/api/fragments?limit=2000");
    const split = all.find((f) => f.content.startsWith("【梳理拆出】"))!;
    const source = all.find((f) => f.id === fragment.id)!;
    expect(split.content.split("\n")).toEqual([
      "【梳理拆出】" + (source.deep?.title || source.title || CONTENT.slice(0, 20)),
      CONTENT.slice(CONTENT.indexOf("第三"), CONTENT.indexOf("有风险。") + 4),
      ...kinds.map((k, i) => `· ${k}：想法${i + 1}`),
    ]);
    expect(errors).toEqual([]);
  });

  it("stacks the text above the piles below 1024 px", async () => {
    const account = await signInByEmail(stackOf().server);
    const { fragment } = await api<{ fragment: { id: string } }>(account, "POST", "/api/fragments", {
      content: CONTENT,
      channel: "hotkey",
      clientId: `comb-narrow-${process.pid}`,
    });
    const { page } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account, viewport: { width: 900, height: 800 } });
    await page.locator(`[data-frag-id="${fragment.id}"]`).first().click();
    const sheet = page.getByTestId("detail-sheet");
    await sheet.getByRole("button", { name: "梳理" }).click();
    await sheet.getByText("还没有小堆", { exact: false }).waitFor(WAIT);
    // 880 px does not fit: the sheet holds to 94 % of the window.
    await expect.poll(() => sheet.evaluate((el) => el.getBoundingClientRect().width), WAIT).toBeCloseTo(900 * 0.94, 0);
    const [text, column] = await Promise.all([sheet.getByTestId("comb-text").boundingBox(), sheet.getByTestId("piles").boundingBox()]);
    expect(column!.y).toBeGreaterThanOrEqual(text!.y + text!.height - 1);
  });
});
