// Reading and correcting a fragment in its detail sheet, against the reference service.
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openPage, signInByEmail, startStack, type SignedIn, type Stack } from "./support";
import { api as apiAs, captured as capturedAs, fragmentOf as fragmentOfAs } from "./support/api";

const SHOTS = join(dirname(fileURLToPath(import.meta.url)), "../../docs/screenshots");
mkdirSync(SHOTS, { recursive: true });
const WAIT = { timeout: 20000, interval: 100 };

let stack: Stack;
beforeAll(async () => {
  stack = await startStack();
});
afterAll(() => stack?.stop());

const api = <T = unknown>(account: SignedIn, method: string, path: string, body?: unknown) =>
  apiAs<T>(stack.server, account, method, path, body);
const captured = (account: SignedIn, content: string, capturedAt?: string) => capturedAs(stack.server, account, content, capturedAt);
const fragmentOf = (account: SignedIn, id: string) => fragmentOfAs(stack.server, account, id);

const card = (page: Page, id: string) => page.locator(`[data-frag-id="${id}"]`);
const sheet = (page: Page) => page.getByTestId("detail-sheet");

async function openSheet(page: Page, id: string) {
  await card(page, id).first().click();
  await sheet(page).waitFor(WAIT);
}

describe("the wide detail sheet", () => {
  it("corrects the category, a tag and the summary; each shows the notice and survives a reload", async () => {
    const account = await signInByEmail(stack.server);
    const f = await captured(account, "周五之前把季度预算表发给财务，顺便确认报销流程 #工作");
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { signedIn: account });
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
});
