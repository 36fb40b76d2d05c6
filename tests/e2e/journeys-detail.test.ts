// Reading and correcting a fragment in its detail sheet, against the reference service.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openPage, signInByEmail, type SignedIn } from "./support";
import { SHOTS, WAIT, fileStack } from "./support/journey";
import { api as apiAs, captured as capturedAs, fragmentOf as fragmentOfAs, type Stored } from "./support/api";

const stackOf = fileStack();

const api = <T = unknown>(account: SignedIn, method: string, path: string, body?: unknown) =>
  apiAs<T>(stackOf().server, account, method, path, body);
const captured = (account: SignedIn, content: string, capturedAt?: string) => capturedAs(stackOf().server, account, content, capturedAt);
const fragmentOf = (account: SignedIn, id: string) => fragmentOfAs(stackOf().server, account, id);

// A 1 × 1 PNG.
const PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

const card = (page: Page, id: string) => page.locator(`[data-frag-id="${id}"]`);
const sheet = (page: Page) => page.getByTestId("detail-sheet");

async function openSheet(page: Page, id: string) {
  await card(page, id).first().click();
  await sheet(page).waitFor(WAIT);
}

describe("the wide detail sheet", () => {
  it("corrects the category, a tag and the summary; each shows the notice and survives a reload", async () => {
    const account = await signInByEmail(stackOf().server);
    const f = await captured(account, "周五之前把季度预算表发给财务，顺便确认报销流程 #工作");
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    await openSheet(page, f.id);

    // Category through the editor's custom input.
    await sheet(page).getByTestId("category-chip").click();
    await sheet(page).getByPlaceholder("自定义…").fill("财务琐事");
    await sheet(page).getByPlaceholder("自定义…").press("Enter");
    await expect.poll(() => sheet(page).getByTestId("category-chip").textContent(), WAIT).toBe("财务琐事");
    await sheet(page).getByText("已记下你的纠正，同类内容以后会判得更准。").waitFor(WAIT);

    // A new tag, then the removal of the hashtag the service found.
    await sheet(page).getByRole("button", { name: "补标签" }).click();
    await sheet(page).getByPlaceholder("新标签").fill(" 报销 ");
    await sheet(page).getByPlaceholder("新标签").press("Enter");
    await expect.poll(() => sheet(page).getByTestId("tags").textContent(), WAIT).toContain("#报销");
    const original = f.tags[0];
    if (original) {
      await sheet(page).getByTestId("tags").locator("span", { hasText: "#" + original }).getByTitle("删掉这个标签").click();
      await expect.poll(() => sheet(page).getByTestId("tags").textContent(), WAIT).not.toContain("#" + original);
    }

    // The summary, rewritten.
    await sheet(page).getByTestId("summary").click();
    await sheet(page).locator("textarea").fill("季度预算表周五前交财务");
    await sheet(page).getByRole("button", { name: "保存摘要" }).click();
    await expect.poll(() => sheet(page).getByTestId("summary").textContent(), WAIT).toContain("季度预算表周五前交财务");
    await sheet(page).screenshot({ path: join(SHOTS, "detail-sheet.png") });

    // The card behind the sheet follows, and so does the service.
    const stored = await fragmentOf(account, f.id);
    expect(stored).toMatchObject({ category: "财务琐事", summary: "季度预算表周五前交财务" });
    expect(stored!.tags).toContain("报销");

    await page.reload();
    await openSheet(page, f.id);
    expect(await sheet(page).getByTestId("category-chip").textContent()).toBe("财务琐事");
    expect(await sheet(page).getByTestId("summary").textContent()).toContain("季度预算表周五前交财务");
    expect(await sheet(page).getByTestId("tags").textContent()).toContain("#报销");
    expect(errors).toEqual([]);
  });

  it("removes an entity and picks a category chip; choosing the current chip sends nothing", async () => {
    const account = await signInByEmail(stackOf().server);
    await captured(account, "周末去超市买猫粮 #生活");
    // The service lists a person mentioned three times on two days.
    await captured(account, "老王说方案周五前要定下来", new Date(Date.now() - 86400000).toISOString());
    await captured(account, "老王又来问排期");
    const f = await captured(account, "明天下午三点和老王开会讨论排期");
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    const corrections: unknown[] = [];
    page.on("request", (r) => r.url().endsWith("/corrections") && corrections.push(r.postDataJSON()));
    await openSheet(page, f.id);

    const entities = sheet(page).getByTestId("entities");
    await entities.waitFor(WAIT);
    expect(await entities.textContent()).toContain("老王");
    await entities.getByTitle("这不是一个实体").first().click();
    await expect.poll(() => entities.count(), WAIT).toBe(0);
    await sheet(page).getByText("已记下你的纠正，同类内容以后会判得更准。").waitFor(WAIT);

    const current = (await sheet(page).getByTestId("category-chip").textContent())!;
    await sheet(page).getByTestId("category-chip").click();
    await sheet(page).getByTestId("category-editor").getByRole("button", { name: current, exact: true }).click();
    expect(corrections.filter((c) => (c as { field: string }).field === "category")).toEqual([]);
    await sheet(page).getByTestId("category-chip").click();
    const other = sheet(page).getByTestId("category-editor").getByRole("button").filter({ hasNotText: current }).first();
    const chosen = (await other.textContent())!;
    await other.click();
    await expect.poll(() => sheet(page).getByTestId("category-chip").textContent(), WAIT).toBe(chosen);
    expect(corrections).toContainEqual({ field: "category", oldValue: current, newValue: chosen });

    await page.reload();
    await openSheet(page, f.id);
    expect(await sheet(page).getByTestId("category-chip").textContent()).toBe(chosen);
    expect(await sheet(page).getByTestId("entities").count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("hangs the fragment up once: one memo among the stream's open memos", async () => {
    const account = await signInByEmail(stackOf().server);
    const f = await captured(account, "给房东打电话说热水器坏了");
    const { page } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    const memoPosts: unknown[] = [];
    page.on("request", (r) => r.url().endsWith("/api/memos") && r.method() === "POST" && memoPosts.push(r.postDataJSON()));
    await openSheet(page, f.id);
    const hang = sheet(page).getByRole("button", { name: "挂起来" });
    await hang.click();
    const hung = sheet(page).getByRole("button", { name: "已挂起 · 在时间流置顶" });
    await hung.waitFor(WAIT);
    await hung.click({ force: true });
    await sheet(page).getByRole("button", { name: "关闭" }).click();
    await page.getByText(f.summary ?? "给房东打电话").first().waitFor(WAIT);
    await expect.poll(async () => (await api<unknown[]>(account, "GET", "/api/memos")).length, WAIT).toBe(1);
    expect(memoPosts).toEqual([{ fragmentId: f.id, at: null, what: f.summary }]);
  });

  it("archives: the card leaves the stream, a reload keeps it out, the sheet says so and brings it back", async () => {
    const account = await signInByEmail(stackOf().server);
    const f = await captured(account, "旧项目的复盘笔记，先收起来");
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    await openSheet(page, f.id);
    await sheet(page).getByRole("button", { name: "归档" }).click();
    await sheet(page).getByTestId("archived-label").waitFor(WAIT);
    await expect.poll(async () => (await fragmentOf(account, f.id))?.state, WAIT).toBe("archived");
    await sheet(page).getByRole("button", { name: "关闭" }).click();
    await expect.poll(() => card(page, f.id).count(), WAIT).toBe(0);

    await page.reload();
    await page.getByTestId("stream").waitFor(WAIT);
    await expect.poll(() => page.evaluate(() => document.querySelectorAll("[data-frag-id]").length), WAIT).toBe(0);
    // Still there for search and its topic: open it by id as those views do.
    await page.evaluate((id) => window.dispatchEvent(new CustomEvent("qlet:open-fragment", { detail: id })), f.id);
    await sheet(page).getByTestId("archived-label").waitFor(WAIT);
    await sheet(page).getByRole("button", { name: "取消归档" }).click();
    await sheet(page).getByRole("button", { name: "归档" }).waitFor(WAIT);
    await sheet(page).getByRole("button", { name: "关闭" }).click();
    await card(page, f.id).first().waitFor(WAIT);
    expect(errors).toEqual([]);
  });

  it("deletes a stored fragment for good and a placeholder without a request", async () => {
    const account = await signInByEmail(stackOf().server);
    const f = await captured(account, "这条要删掉");
    const { page, context, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    await openSheet(page, f.id);
    await sheet(page).getByRole("button", { name: "删除" }).click();
    await sheet(page).getByRole("button", { name: "取消" }).click();
    await sheet(page).getByRole("button", { name: "删除" }).click();
    await sheet(page).getByRole("button", { name: "确认删除" }).click();
    await expect.poll(() => sheet(page).count(), WAIT).toBe(0);
    await expect.poll(() => card(page, f.id).count(), WAIT).toBe(0);
    await expect.poll(async () => await fragmentOf(account, f.id), WAIT).toBeUndefined();
    await page.reload();
    await page.getByTestId("stream").waitFor(WAIT);
    await page.waitForTimeout(0);
    expect(await card(page, f.id).count()).toBe(0);

    // Offline, a capture stays a placeholder; deleting it asks the service nothing.
    await context.setOffline(true);
    const editor = page.getByTestId("stream").locator("[contenteditable=true]").first();
    await editor.click();
    await page.keyboard.type("离线时记下又反悔");
    await page.keyboard.press("Control+Enter");
    const placeholder = page.locator('[data-frag-id^="local-"]');
    await placeholder.waitFor(WAIT);
    const requests: string[] = [];
    page.on("request", (r) => r.url().includes("/api/") && requests.push(r.method() + " " + r.url()));
    await placeholder.click();
    await sheet(page).getByText("还没送到服务器，联网后自动补发").waitFor(WAIT);
    await sheet(page).getByRole("button", { name: "删除" }).click();
    await sheet(page).getByRole("button", { name: "确认删除" }).click();
    await expect.poll(() => placeholder.count(), WAIT).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("qlet.outbox"))).toBe("[]");
    await context.setOffline(false);
    expect(requests.filter((r) => r.startsWith("DELETE"))).toEqual([]);
    expect(errors).toEqual([]);
  });

  it("splits a merge group: the service keeps them apart after a reload", async () => {
    const account = await signInByEmail(stackOf().server);
    const a = await captured(account, "记得明天下午三点和老王开会讨论预算");
    const b = await captured(account, "记得明天下午三点和老王开会讨论一下预算");
    expect(b.mergeGroupId).toBeTruthy();
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account });
    await openSheet(page, b.id);
    const group = sheet(page).getByTestId("merge-group");
    await expect.poll(() => group.textContent(), WAIT).toContain("同一语义的 2 次收下");
    await group.getByRole("button", { name: "不是一回事，拆开" }).click();
    await group.getByText("已拆开。系统记住了：这几条以后不会再自动合并。").waitFor(WAIT);
    await expect.poll(async () => (await fragmentOf(account, a.id))?.mergeGroupId !== (await fragmentOf(account, b.id))?.mergeGroupId, WAIT).toBe(true);
    await page.reload();
    await openSheet(page, b.id);
    expect(await sheet(page).getByTestId("merge-group").count()).toBe(0);
    expect(errors).toEqual([]);
  });

  it("shows an image whole, renews a refused address once, and opens it in the viewer", async () => {
    const account = await signInByEmail(stackOf().server);
    const upload = await fetch(stackOf().server.url + "/api/media", {
      method: "POST",
      headers: { "content-type": "image/png", authorization: "Bearer " + account.token },
      body: Buffer.from(PNG, "base64"),
    });
    const { id: mediaId } = (await upload.json()) as { id: string };
    const { fragment } = await api<{ fragment: Stored }>(account, "POST", "/api/fragments", {
      content: "白板上的排期",
      channel: "hotkey",
      clientId: `e2e-img-${process.pid}`,
      attachments: [mediaId],
    });
    // The first address the page uses, the card's or the sheet's, is refused as if it had expired. Set before
    // the page loads: an image the card has already loaded would come to the sheet from the cache.
    let refused = 0;
    const renewals: string[] = [];
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", {
      signedIn: account,
      prepare: async (context) => {
        await context.route("**/media/**", (route) => (refused++ === 0 ? route.fulfill({ status: 403, body: "" }) : route.continue()));
        context.on("request", (r) => void (r.url().endsWith("/api/media/refresh") && renewals.push(r.postData() ?? "")));
      },
    });
    await card(page, fragment.id).first().waitFor(WAIT);
    await page.evaluate((id) => window.dispatchEvent(new CustomEvent("qlet:open-fragment", { detail: id })), fragment.id);
    const img = sheet(page).getByTestId("sheet-attachments").locator("img");
    await expect.poll(() => img.evaluate((el: HTMLImageElement) => el.complete && el.naturalWidth), WAIT).toBeGreaterThan(0);
    expect(renewals).toEqual([JSON.stringify({ ids: [mediaId] })]);
    await img.click();
    await page.getByTestId("image-viewer").waitFor(WAIT);
    await page.getByTestId("image-viewer").click();
    await expect.poll(() => page.getByTestId("image-viewer").count(), WAIT).toBe(0);
    expect(sheet(page)).toBeTruthy();
    expect(errors).toEqual([]);
  });
});

describe("the narrow detail sheet at 767 px", () => {
  it("swaps raw and typeset text, corrects through the prompt and says so in the toast", async () => {
    const account = await signInByEmail(stackOf().server);
    const f = await captured(account, "周会要点\n- 上线时间定在月底\n- 风险是人手不够");
    const { page, errors } = await openPage(stackOf().browser!, stackOf().server.url + "/", { signedIn: account, viewport: { width: 767, height: 820 } });
    await card(page, f.id).first().click();
    const narrow = page.getByTestId("narrow-detail-sheet");
    await narrow.waitFor(WAIT);
    const text = narrow.getByTestId("narrow-text");
    expect(await text.locator("li").count()).toBeGreaterThan(0);
    await narrow.getByRole("button", { name: "看原文" }).click();
    await expect.poll(() => text.locator("li").count(), WAIT).toBe(0);
    expect(await text.textContent()).toContain("- 上线时间定在月底");
    await narrow.getByRole("button", { name: "看排版稿" }).click();
    await expect.poll(() => text.locator("li").count(), WAIT).toBeGreaterThan(0);

    const current = (await fragmentOf(account, f.id))!.category ?? "";
    page.once("dialog", (d) => {
      expect(d.message()).toBe("改成哪个类别？");
      expect(d.defaultValue()).toBe(current);
      void d.accept("团队");
    });
    await narrow.getByRole("button", { name: "纠正" }).click();
    await page.getByRole("status").filter({ hasText: "已纠正，系统会学着记住" }).waitFor(WAIT);
    await expect.poll(() => narrow.textContent(), WAIT).toContain("团队");
    expect((await fragmentOf(account, f.id))!.category).toBe("团队");
    await page.screenshot({ path: join(SHOTS, "detail-narrow.png") });
    expect(errors).toEqual([]);
  });
});
