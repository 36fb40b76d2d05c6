// Signing in and out through the page, against the reference service.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { latestCode, openPage, startStack, uniqueEmail, type Stack } from "./support";
import { SHOTS } from "./support/journey";

const WAIT = { timeout: 15000, interval: 100 };

const toastText = (page: Page) => page.locator('[role=status][aria-live=polite]').last().textContent();

describe("sign-in by e-mail code", () => {
  let stack: Stack;
  beforeAll(async () => {
    stack = await startStack();
  });
  afterAll(() => stack?.stop());

  it("asks for the agreement, signs in, offers the phone binding, shows the stream, and signs out", async () => {
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/", { viewport: { width: 1180, height: 800 } });
    await page.clock.setFixedTime(new Date(2026, 5, 21, 10, 30));
    await page.reload();
    await page.getByRole("form", { name: "登录" }).waitFor();
    await page.screenshot({ path: join(SHOTS, "sign-in.png") });

    await page.getByRole("button", { name: "老用户 · 邮箱密码登录" }).click();
    const form = page.getByRole("form", { name: "老用户邮箱登录" });
    const email = uniqueEmail("journey");
    await form.getByRole("textbox", { name: "邮箱" }).fill("not-an-address");
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await expect.poll(() => form.getByText("请输入正确的邮箱").count()).toBe(1);

    await form.getByRole("textbox", { name: "邮箱" }).fill(email);
    expect(await form.getByText("请输入正确的邮箱").count()).toBe(0);
    await form.getByRole("button", { name: "邮箱验证码" }).click();
    await expect.poll(() => form.getByTestId("note").textContent(), WAIT).toBe("验证码已发到邮箱");
    const code = await latestCode(stack.server.devCodesFile, email, "login");
    await form.getByPlaceholder("输入邮件里的 6 位验证码").fill(code);

    // A code sign-in needs the agreement first.
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await expect.poll(() => toastText(page)).toBe("先勾选同意《用户协议》和《隐私政策》");
    await form.getByText("我已阅读并同意").click();
    await form.getByRole("button", { name: "登录", exact: true }).click();

    // A new e-mail account has no phone: the binding is offered; later goes on to the stream.
    const sheet = page.getByRole("dialog", { name: "绑一下手机号" });
    await sheet.waitFor(WAIT);
    await sheet.getByRole("button", { name: "稍后再说" }).click();
    await page.getByTestId("stream").waitFor(WAIT);
    expect(await page.evaluate(() => [localStorage.getItem("qlet.email"), !!localStorage.getItem("qlet.token")])).toEqual([email, true]);
    expect(await page.getByText(email).count()).toBe(1);

    await page.getByRole("button", { name: "退出登录" }).click();
    await page.getByRole("form", { name: "登录" }).waitFor(WAIT);
    expect(await page.evaluate(() => localStorage.getItem("qlet.token"))).toBeNull();
    expect(errors).toEqual([]);
  });

  it("keeps a six-digit secret a password when no code was requested, and shows the refusal", async () => {
    const { page } = await openPage(stack.browser!, stack.server.url + "/");
    await page.getByRole("button", { name: "老用户 · 邮箱密码登录" }).click();
    const form = page.getByRole("form", { name: "老用户邮箱登录" });
    await form.getByRole("textbox", { name: "邮箱" }).fill(uniqueEmail("pw"));
    await form.locator("input[type=password]").fill("123456");
    const sent = page.waitForRequest((r) => r.url().endsWith("/api/auth/login"));
    await form.getByRole("button", { name: "登录", exact: true }).click();
    expect(JSON.parse((await sent).postData() ?? "{}")).toMatchObject({ password: "123456", deviceName: "Web" });
    await expect.poll(() => toastText(page), WAIT).not.toBe("");
    expect(await page.getByRole("form", { name: "老用户邮箱登录" }).isVisible()).toBe(true);
  });
});

describe("sign-in by phone with the captcha", () => {
  let stack: Stack;
  beforeAll(async () => {
    stack = await startStack({ extraArgs: ["--captcha-app-id", "e2e-captcha"] });
  });
  afterAll(() => stack?.stop());

  it("needs a fresh captcha pass for each code and signs in by SMS code", async () => {
    const { page, errors } = await openPage(stack.browser!, stack.server.url + "/");
    const form = page.getByRole("form", { name: "登录" });
    const slot = form.getByTestId("captcha-slot");
    await expect.poll(() => slot.textContent(), WAIT).toBe("点击完成验证");

    // Pasting "+86 …" keeps the whole number.
    await form.getByRole("textbox", { name: "手机号" }).fill("+86 139-0000-1234");
    expect(await form.getByRole("textbox", { name: "手机号" }).inputValue()).toBe("139 0000 1234");

    // Without a pass the code button nudges the captcha, which opens; closing it says nothing.
    await form.getByRole("button", { name: "获取验证码" }).click();
    await expect.poll(() => form.getByTestId("note").textContent()).toBe("请先完成上面的滑块安全验证");
    await page.locator("[data-dev-captcha-close]").click();
    await expect.poll(() => slot.textContent()).toBe("点击完成验证");

    await slot.click();
    await page.locator("[data-dev-captcha-pass]").click();
    await expect.poll(() => slot.textContent()).toBe("已通过 · 可以获取短信验证码");
    const codeRequest = page.waitForRequest((r) => r.url().endsWith("/api/auth/code"));
    await form.getByRole("button", { name: "获取验证码" }).click();
    expect(JSON.parse((await codeRequest).postData() ?? "{}")).toMatchObject({ kind: "phone", target: "13900001234", purpose: "login" });
    await expect.poll(() => form.getByRole("button", { name: /重发（\d+s）/ }).count()).toBe(1);
    // The pass was spent on the code.
    await expect.poll(() => slot.textContent()).toBe("点击完成验证");

    const code = await latestCode(stack.server.devCodesFile, "13900001234", "login");
    await form.getByRole("textbox", { name: "短信验证码" }).fill(code);
    await form.getByText("我已阅读并同意").click();
    // Signing in needs the captcha once more.
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await expect.poll(() => form.getByTestId("note").textContent()).toBe("请先完成上面的滑块安全验证");
    await page.locator("[data-dev-captcha-pass]").click();
    await expect.poll(() => slot.textContent()).toBe("已通过 · 可以获取短信验证码");
    await form.getByRole("button", { name: "登录", exact: true }).click();
    await page.getByTestId("stream").waitFor(WAIT);
    expect(await page.evaluate(() => localStorage.getItem("qlet.email"))).toBe("+8613900001234");
    expect(errors).toEqual([]);
  });
});
