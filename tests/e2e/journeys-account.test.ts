// The account panel and the settings screen through the page, against the
// reference service: identities, verification, password, devices, export,
// deletion and the switches.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Locator, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  latestCode,
  openPage,
  readCodes,
  signInByEmail,
  signInByPhone,
  startStack,
  uniqueEmail,
  uniquePhone,
  verifySession,
  type SignedIn,
  type Stack,
} from "./support";
import { SHOTS } from "./support/journey";
import { api } from "./support/api";

const WAIT = { timeout: 15000, interval: 100 };
const WIDE = { width: 1180, height: 860 };

let stack: Stack;
let browser: Browser;
beforeAll(async () => {
  stack = await startStack();
  browser = stack.browser!;
});
afterAll(() => stack?.stop());

const toasts = (page: Page) =>
  page.locator("[role=status][aria-live=polite]").evaluateAll((nodes) => nodes.map((n) => n.textContent ?? "").join("|"));
const expectToast = (page: Page, text: string) => expect.poll(() => toasts(page), WAIT).toContain(text);

async function openSettings(page: Page): Promise<Locator> {
  await page.getByTestId("stream").waitFor(WAIT);
  await page.getByRole("navigation", { name: "导航" }).getByRole("button", { name: "设置" }).click();
  const settings = page.getByTestId("settings");
  await settings.waitFor(WAIT);
  return settings;
}

/** The settings screen, then "账号与安全" → "打开"; resolves once the account is shown. */
async function openPanel(page: Page): Promise<Locator> {
  const settings = await openSettings(page);
  await settings.getByRole("group", { name: "账号与安全" }).getByRole("button", { name: "打开" }).click();
  const panel = page.getByTestId("account-panel");
  await panel.getByRole("region", { name: "我的账号" }).waitFor(WAIT);
  return panel;
}

async function typeCode(boxes: Locator, code: string): Promise<void> {
  await boxes.getByRole("textbox", { name: "第 1 位" }).click();
  await boxes.page().keyboard.type(code);
}

const row = (panel: Locator, name: string) => panel.getByRole("group", { name, exact: true });

describe("identities and the verification a sensitive operation asks for", () => {
  it("binds an e-mail to a phone account, then unbinds it after verifying by SMS; the unbinding finishes by itself", async () => {
    const phone = uniquePhone();
    const account = await signInByPhone(stack.server, phone);
    const { page, errors } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    const panel = await openPanel(page);

    // With only the phone, it cannot be given up.
    expect(await row(panel, "手机号").getByRole("button", { name: "解绑" }).isDisabled()).toBe(true);
    expect(await row(panel, "邮箱").textContent()).toContain("还没绑定");

    await row(panel, "邮箱").getByRole("button", { name: "绑定" }).click();
    const bind = page.getByRole("dialog", { name: "绑定邮箱" });
    const email = uniqueEmail("bind");
    await bind.getByRole("textbox", { name: "邮箱" }).fill(email);
    await bind.getByRole("button", { name: "获取验证码" }).click();
    await expect.poll(() => bind.getByRole("button", { name: /秒后重发/ }).count(), WAIT).toBe(1);
    await typeCode(bind.getByRole("group", { name: "绑定邮箱的验证码" }), await latestCode(stack.server.devCodesFile, email, "bind"));
    await bind.getByRole("button", { name: "确认绑定" }).click();
    await expectToast(page, "已绑定邮箱");
    await expect.poll(() => row(panel, "邮箱").textContent(), WAIT).toContain("已绑定");
    await page.screenshot({ path: join(SHOTS, "account-panel.png") });

    // Unbinding is sensitive: the service asks for a fresh check, sent to the phone.
    await row(panel, "邮箱").getByRole("button", { name: "解绑" }).click();
    const verify = page.getByRole("dialog", { name: "验证身份" });
    await verify.waitFor(WAIT);
    expect(await verify.textContent()).toContain(`验证码会发到 ${phone.slice(0, 3)}****${phone.slice(7)}。`);
    const code = await latestCode(stack.server.devCodesFile, phone, "verify");
    await page.screenshot({ path: join(SHOTS, "verify-dialog.png"), animations: "disabled" });

    // A wrong code keeps the dialog open with the boxes cleared.
    const wrong = code === "000000" ? "111111" : "000000";
    await typeCode(verify.getByRole("group", { name: "身份验证码" }), wrong);
    await verify.getByRole("button", { name: "确认" }).click();
    await expect.poll(() => verify.getByTestId("dialog-note").textContent(), WAIT).not.toBe("");
    expect(await verify.getByRole("textbox", { name: "第 1 位" }).inputValue()).toBe("");

    await typeCode(verify.getByRole("group", { name: "身份验证码" }), code);
    await verify.getByRole("button", { name: "确认" }).click();
    await expectToast(page, "已解绑邮箱");
    expect(await page.getByRole("dialog").count()).toBe(0);
    await expect.poll(() => row(panel, "邮箱").textContent(), WAIT).toContain("还没绑定");
    const me = (await api(stack.server, account, "GET", "/api/me")) as { idents: { kind: string }[] };
    expect(me.idents.map((i) => i.kind)).toEqual(["phone"]);
    expect(errors).toEqual([]);
  });

  it("cancelling the verification drops the operation", async () => {
    const account = await signInByPhone(stack.server);
    const target = uniqueEmail("cancel");
    await api(stack.server, account, "POST", "/api/auth/code", { kind: "email", target, purpose: "bind" });
    const code = await latestCode(stack.server.devCodesFile, target, "bind");
    await api(stack.server, account, "POST", "/api/me/bind", { kind: "email", target, code });
    const { page } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    const panel = await openPanel(page);
    await row(panel, "邮箱").getByRole("button", { name: "解绑" }).click();
    const verify = page.getByRole("dialog", { name: "验证身份" });
    await verify.waitFor(WAIT);
    await verify.getByRole("button", { name: "取消" }).click();
    expect(await page.getByRole("dialog").count()).toBe(0);
    // Nothing was repeated: the e-mail is still bound.
    const me = (await api(stack.server, account, "GET", "/api/me")) as { idents: { kind: string }[] };
    expect(me.idents.map((i) => i.kind).sort()).toEqual(["email", "phone"]);
  });
});

describe("the password", () => {
  it("is set after a verification, changed, and signs in", async () => {
    const email = uniqueEmail("pw");
    const account = await signInByEmail(stack.server, email);
    const { page, errors } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    const panel = await openPanel(page);
    const card = panel.getByRole("region", { name: "密码" });
    expect(await card.textContent()).toContain("还没设置");

    await card.getByRole("button", { name: "设置" }).click();
    let dialog = page.getByRole("dialog", { name: "设置密码" });
    const field = dialog.getByRole("textbox", { name: "新密码" }).or(dialog.getByLabel("新密码"));
    await field.fill("short");
    expect(await dialog.getByRole("button", { name: "确认" }).isDisabled()).toBe(true);
    await field.press("Enter");
    await expect.poll(() => dialog.getByTestId("dialog-note").textContent()).toBe("密码至少 8 位");

    await field.fill("first-password");
    await dialog.getByRole("button", { name: "确认" }).click();
    const verify = page.getByRole("dialog", { name: "验证身份" });
    await verify.waitFor(WAIT);
    await typeCode(verify.getByRole("group", { name: "身份验证码" }), await latestCode(stack.server.devCodesFile, email, "verify"));
    await verify.getByRole("button", { name: "确认" }).click();
    await expectToast(page, "密码已更新");
    await expect.poll(() => card.textContent(), WAIT).toContain("已设置");
    expect(await row(panel, "邮箱").textContent()).toContain("· 已设密码");

    // Verified a moment ago: the change goes through without asking again.
    await card.getByRole("button", { name: "修改" }).click();
    dialog = page.getByRole("dialog", { name: "修改密码" });
    await dialog.getByLabel("新密码").fill("second-password");
    await dialog.getByRole("button", { name: "确认" }).click();
    await expectToast(page, "密码已更新");
    expect(await page.getByRole("dialog", { name: "验证身份" }).count()).toBe(0);

    // The new password signs in on another device; the old one no longer does.
    const other = await openPage(browser, stack.server.url + "/", { viewport: WIDE });
    await other.page.getByRole("button", { name: "老用户 · 邮箱密码登录" }).click();
    const form = other.page.getByRole("form", { name: "老用户邮箱登录" });
    await form.getByRole("textbox", { name: "邮箱" }).fill(email);
    await form.locator("input[type=password]").fill("first-password");
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await expect.poll(() => toasts(other.page), WAIT).not.toBe("");
    await form.locator("input[type=password]").fill("second-password");
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await other.page.getByRole("dialog", { name: "绑一下手机号" }).getByRole("button", { name: "稍后再说" }).click(WAIT);
    await other.page.getByTestId("stream").waitFor(WAIT);
    // The binding sheet's notice is seen in the main views.
    await expectToast(other.page, "好的，下次登录再提醒");
    expect(errors).toEqual([]);
  });
});

describe("signed-in devices", () => {
  it("signs out another device, which finds itself signed out on its next request", async () => {
    const email = uniqueEmail("dev");
    const here = await signInByEmail(stack.server, email);
    await verifySession(stack.server, here, "email", email);
    await api(stack.server, here, "POST", "/api/me/password", { password: "device-password" });
    const login = (await (
      await fetch(stack.server.url + "/api/auth/login", {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ email, password: "device-password", deviceId: "web-elsewhr1", deviceName: "Web" }),
      })
    ).json()) as { token: { token: string } };
    const there: SignedIn = { token: login.token.token, identifier: email, deviceId: "web-elsewhr1" };

    const elsewhere = await openPage(browser, stack.server.url + "/", { signedIn: there, viewport: WIDE });
    await elsewhere.page.getByTestId("stream").waitFor(WAIT);

    const { page } = await openPage(browser, stack.server.url + "/", { signedIn: here, viewport: WIDE });
    const panel = await openPanel(page);
    const devices = panel.getByRole("region", { name: "登录设备" });
    await expect.poll(() => devices.getByRole("button", { name: "退出", exact: true }).count(), WAIT).toBe(1);
    expect(await devices.textContent()).toContain("这台设备");
    expect(await devices.getByRole("button", { name: "退出其他所有设备" }).isDisabled()).toBe(false);

    await devices.getByRole("button", { name: "退出", exact: true }).click();
    await expectToast(page, "Web 已退出");
    await expect.poll(() => devices.getByRole("button", { name: "退出", exact: true }).count(), WAIT).toBe(0);
    expect(await devices.getByRole("button", { name: "退出其他所有设备" }).isDisabled()).toBe(true);

    // The other browser's next request is refused and it goes back to the sign-in screen.
    await elsewhere.page.evaluate(() => window.dispatchEvent(new CustomEvent("qlet:sync-now")));
    await elsewhere.page.getByRole("form", { name: "登录" }).waitFor(WAIT);
    expect(await elsewhere.page.evaluate(() => localStorage.getItem("qlet.token"))).toBeNull();
  });
});

describe("my data", () => {
  it("downloads the Markdown and the JSON export and copies everything", async () => {
    const account = await signInByEmail(stack.server);
    const made = (await api(stack.server, account, "POST", "/api/fragments", {
      content: "导出里要有的这一条",
      channel: "hotkey",
      clientId: "exp-" + account.deviceId,
      capturedAt: new Date().toISOString(),
    })) as { fragment: { id: string } };
    await api(stack.server, account, "POST", "/api/memos", { fragmentId: made.fragment.id, at: null, what: "别忘了这个备忘" });
    const { context, page, errors } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: stack.server.url });
    const panel = await openPanel(page);
    const data = panel.getByRole("region", { name: "我的数据" });
    expect(await data.textContent()).toContain("1 条碎片，连同主题和备忘");

    for (const [button, pattern] of [
      ["Markdown", /^quillet-\d{8}\.md$/],
      ["JSON", /^quillet-\d{8}\.json$/],
    ] as const) {
      const download = page.waitForEvent("download");
      await data.getByRole("button", { name: button, exact: true }).click();
      const file = await download;
      expect(file.suggestedFilename()).toMatch(pattern);
      const text = readFileSync((await file.path())!, "utf8");
      if (button === "JSON") {
        const doc = JSON.parse(text);
        expect(doc.fragments.map((f: { content: string }) => f.content)).toEqual(["导出里要有的这一条"]);
        expect(doc.memos.map((m: { what: string }) => m.what)).toEqual(["别忘了这个备忘"]);
      } else {
        expect(text).toContain("导出里要有的这一条");
        expect(text).toContain("备忘：别忘了这个备忘");
      }
      await expectToast(page, "已生成 " + file.suggestedFilename());
    }

    await data.getByRole("button", { name: "复制全部" }).click();
    await expectToast(page, "已复制全部碎片（Markdown）");
    expect(await page.evaluate(() => navigator.clipboard.readText())).toContain("导出里要有的这一条");
    expect(errors).toEqual([]);
  });
});

describe("deleting the account", () => {
  it("signs out 1500 ms after its toast, and signing in within the grace brings everything back", async () => {
    const phone = uniquePhone();
    const account = await signInByPhone(stack.server, phone);
    const email = uniqueEmail("back");
    await api(stack.server, account, "POST", "/api/auth/code", { kind: "email", target: email, purpose: "bind" });
    await api(stack.server, account, "POST", "/api/me/bind", { kind: "email", target: email, code: await latestCode(stack.server.devCodesFile, email, "bind") });
    await api(stack.server, account, "POST", "/api/fragments", {
      content: "注销前记下的",
      channel: "hotkey",
      clientId: "del-" + account.deviceId,
      capturedAt: new Date().toISOString(),
    });

    const { page, errors } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    const panel = await openPanel(page);
    const card = panel.getByRole("region", { name: "注销账号" });
    // The button sits inside the explanation.
    expect(await card.getByRole("button", { name: "我想好了，注销" }).count()).toBe(0);
    await card.getByRole("button", { name: "了解注销会发生什么" }).click();
    await card.getByRole("button", { name: "我想好了，注销" }).click();
    const verify = page.getByRole("dialog", { name: "验证身份" });
    await verify.waitFor(WAIT);
    await typeCode(verify.getByRole("group", { name: "身份验证码" }), await latestCode(stack.server.devCodesFile, phone, "verify"));

    // The page's clock stands still from here, so the sign-out's wait is seen.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 1000);
    const deleted = page.waitForResponse((r) => r.url().endsWith("/api/me/delete") && r.status() === 200);
    await verify.getByRole("button", { name: "确认" }).click();
    await deleted;
    await expectToast(page, "已提交注销，7 天内再登录就能撤销");
    await page.clock.runFor(1499);
    expect(await page.evaluate(() => localStorage.getItem("qlet.token"))).not.toBeNull();
    await page.clock.runFor(1);
    await page.getByRole("form", { name: "登录" }).waitFor(WAIT);
    expect(await page.evaluate(() => localStorage.getItem("qlet.token"))).toBeNull();

    // Within the 7 days, signing in again undoes the deletion.
    const back = await openPage(browser, stack.server.url + "/", { viewport: WIDE });
    await back.page.getByRole("button", { name: "老用户 · 邮箱密码登录" }).click();
    const form = back.page.getByRole("form", { name: "老用户邮箱登录" });
    await form.getByRole("textbox", { name: "邮箱" }).fill(email);
    await form.getByRole("button", { name: "邮箱验证码" }).click();
    await expect.poll(() => form.getByTestId("note").textContent(), WAIT).toBe("验证码已发到邮箱");
    await form.getByPlaceholder("输入邮件里的 6 位验证码").fill(await latestCode(stack.server.devCodesFile, email, "login"));
    await form.getByText("我已阅读并同意").click();
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await back.page.getByTestId("stream").waitFor(WAIT);
    await expect.poll(() => back.page.getByText("注销前记下的").count(), WAIT).toBeGreaterThan(0);
    expect(readCodes(stack.server.devCodesFile).some((c) => c.target === phone && c.purpose === "verify")).toBe(true);
    expect(errors).toEqual([]);
  });
});

describe("the switches", () => {
  it("keep their state after a reload and in another browser; rows without an effect here say so", async () => {
    const account = await signInByEmail(stack.server);
    const { page, errors } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    let settings = await openSettings(page);
    await page.screenshot({ path: join(SHOTS, "settings.png"), fullPage: true });

    // What this version does not do is said, not switched.
    expect(await settings.getByRole("group", { name: "本地处理模式" }).getByRole("switch").count()).toBe(0);
    expect(await settings.getByRole("group", { name: "应用黑名单" }).getByRole("button", { name: "管理名单" }).count()).toBe(1);
    expect(await settings.getByTestId("not-yet").count()).toBeGreaterThan(0);

    const saved = () => page.waitForResponse((r) => r.url().endsWith("/api/me/settings") && r.request().method() === "POST");
    const change = async (act: () => Promise<void>) => {
      const answer = saved();
      await act();
      expect((await answer).status()).toBe(200);
    };
    await change(() => settings.getByRole("radio", { name: "关闭" }).click());
    // The weekly digest is the same value as the digest's own unsubscribe.
    await change(() => settings.getByRole("switch", { name: "每周回礼" }).click());
    expect(await api(stack.server, account, "GET", "/api/digests/subscription")).toMatchObject({ enabled: false });
    await change(() => settings.getByRole("button", { name: "周一 08:00" }).click());
    await change(() => settings.getByRole("switch", { name: "心情氛围封面" }).click());
    const insights = page.waitForResponse((r) => r.url().endsWith("/api/insights/toggle"));
    await settings.getByRole("switch", { name: "洞察" }).click();
    expect((await insights).status()).toBe(200);

    const state = async (where: Locator) => ({
      clipboard: await where.getByRole("radio", { name: "关闭" }).getAttribute("aria-checked"),
      digest: await where.getByRole("switch", { name: "每周回礼" }).getAttribute("aria-checked"),
      time: await where.getByRole("group", { name: "送达时刻" }).getByRole("button").textContent(),
      mood: await where.getByRole("switch", { name: "心情氛围封面" }).getAttribute("aria-checked"),
      insights: await where.getByRole("switch", { name: "洞察" }).getAttribute("aria-checked"),
    });
    const expected = { clipboard: "true", digest: "false", time: "周日 20:00", mood: "false", insights: "true" };
    expect(await state(settings)).toEqual(expected);

    await page.reload();
    settings = await openSettings(page);
    await expect.poll(() => state(settings), WAIT).toEqual(expected);

    const second = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: WIDE });
    const there = await openSettings(second.page);
    await expect.poll(() => state(there), WAIT).toEqual(expected);
    expect(errors).toEqual([]);
  });

  it("the narrow 我的 tab sums up the account and leads to the panel and the sign-out", async () => {
    const account = await signInByEmail(stack.server);
    const { page } = await openPage(browser, stack.server.url + "/", { signedIn: account, viewport: { width: 390, height: 800 } });
    await page.getByRole("navigation", { name: "导航" }).getByRole("button", { name: "我的" }).click();
    const mine = page.getByTestId("mine");
    await mine.waitFor(WAIT);
    expect(await mine.textContent()).toContain(account.identifier + " · v0.6.14");
    await mine.getByRole("button", { name: /账号与安全/ }).click();
    await page.getByTestId("account-panel").getByRole("region", { name: "我的账号" }).waitFor(WAIT);
    await page.getByRole("button", { name: "← 返回" }).click();
    // By now the tab bar's pill has come to rest under "我的".
    await page.screenshot({ path: join(SHOTS, "mine-narrow.png") });
    await mine.getByRole("button", { name: "退出登录", exact: true }).click();
    await page.getByRole("form", { name: "登录" }).waitFor(WAIT);
    expect(await page.evaluate(() => localStorage.getItem("qlet.token"))).toBeNull();
  });
});
