import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeService, settle, type FakeService } from "../data/testing/fake-service";
import { SignInScreen } from "./SignInScreen";

const COLLECTIONS = ["/api/fragments", "/api/topics", "/api/folders", "/api/entities", "/api/digests", "/api/memos"];

let svc: FakeService;
let signedIn: ReturnType<typeof vi.fn<(notice?: string) => void>>;

function serviceThatWorks() {
  svc = fakeService()
    .on("GET /api/auth/captcha-config", { body: { appId: null } })
    .on("POST /api/auth/code", { body: {} })
    .on("POST /api/auth/login-code", { body: { token: { token: "tok-new" }, isNew: false } })
    .on("POST /api/auth/login", { body: { token: { token: "tok-pw" } } })
    .on("GET /api/insights", { body: { enabled: true, items: [] } })
    .on("GET /api/usage", { body: { period: "2026-06" } })
    .on("GET /api/me", { body: { userId: "u", idents: [{ kind: "email", value: "a@b.cn", masked: "a***" }] } });
  for (const path of COLLECTIONS) svc.on("GET " + path, { body: [] });
}

async function flush() {
  await act(async () => {
    await settle(30);
    await new Promise((r) => setTimeout(r, 0));
    await settle(30);
  });
}

const phoneForm = () => screen.getByRole("form", { name: "登录" });
const emailForm = () => screen.getByRole("form", { name: "老用户邮箱登录" });
const type = (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } });
const toast = () => document.querySelector("[role=status][aria-live=polite]")!.textContent;

beforeEach(async () => {
  serviceThatWorks();
  signedIn = vi.fn<(notice?: string) => void>();
  render(<SignInScreen onSignedIn={signedIn} />);
  await flush();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("phone sign-in", () => {
  it("shows every problem at once and sends nothing", async () => {
    fireEvent.click(within(phoneForm()).getByRole("button", { name: "登录" }));
    expect(within(phoneForm()).getByText("请输入正确的手机号")).toBeTruthy();
    expect(within(phoneForm()).getByText("请输入 6 位短信验证码")).toBeTruthy();
    expect(document.activeElement).toBe(within(phoneForm()).getByLabelText("手机号"));
    expect(svc.to("POST /api/auth/login-code")).toHaveLength(0);
  });

  it("groups typed digits and clears a field's error on edit", () => {
    fireEvent.click(within(phoneForm()).getByRole("button", { name: "登录" }));
    const phone = within(phoneForm()).getByLabelText("手机号") as HTMLInputElement;
    type(phone, "13800138000");
    expect(phone.value).toBe("138 0013 8000");
    expect(within(phoneForm()).queryByText("请输入正确的手机号")).toBeNull();
    expect(within(phoneForm()).getByText("请输入 6 位短信验证码")).toBeTruthy();
  });

  it("requests an SMS code without a captcha pass when none is configured, then counts down", async () => {
    type(within(phoneForm()).getByLabelText("手机号"), "138 0013 8000");
    fireEvent.click(within(phoneForm()).getByRole("button", { name: "获取验证码" }));
    await flush();
    expect(svc.to("POST /api/auth/code").map((r) => r.body)).toEqual([{ kind: "phone", target: "13800138000", purpose: "login" }]);
    expect(within(phoneForm()).getByRole("button", { name: "重发（60s）" })).toHaveProperty("disabled", true);
    expect(document.activeElement).toBe(within(phoneForm()).getByLabelText("短信验证码"));
  });

  it("needs the agreement, then signs in, refreshes and shows the main views without asking about a phone", async () => {
    type(within(phoneForm()).getByLabelText("手机号"), "13800138000");
    type(within(phoneForm()).getByLabelText("短信验证码"), "123456");
    fireEvent.click(within(phoneForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(toast()).toBe("先勾选同意《用户协议》和《隐私政策》");
    expect(svc.to("POST /api/auth/login-code")).toHaveLength(0);

    fireEvent.click(within(phoneForm()).getByRole("checkbox"));
    fireEvent.click(within(phoneForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(svc.to("POST /api/auth/login-code")[0].body).toMatchObject({ kind: "phone", target: "13800138000", code: "123456", agree: true });
    expect(localStorage.getItem("qlet.email")).toBe("+8613800138000");
    expect(svc.to("GET /api/fragments")).toHaveLength(1);
    expect(svc.to("GET /api/me")).toHaveLength(0);
    expect(signedIn).toHaveBeenCalledTimes(1);
  });
});

describe("e-mail sign-in", () => {
  beforeEach(() => fireEvent.click(screen.getByRole("button", { name: "老用户 · 邮箱密码登录" })));

  it.each([
    ["bad-address", "secret123", "请输入正确的邮箱"],
    ["a@b.cn", "12345", "填密码（至少 8 位），或填 6 位邮箱验证码"],
  ])("refuses %j / %j with %s", (email, secret, error) => {
    type(within(emailForm()).getByLabelText("邮箱"), email);
    type(within(emailForm()).getByLabelText("密码"), secret);
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    expect(within(emailForm()).getByText(error)).toBeTruthy();
    expect(svc.requests.filter((r) => r.method === "POST")).toHaveLength(0);
  });

  it("sends six digits as a password when no code was asked for, without the agreement", async () => {
    type(within(emailForm()).getByLabelText("邮箱"), " a@b.cn ");
    type(within(emailForm()).getByLabelText("密码"), "123456");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(svc.to("POST /api/auth/login")[0].body).toMatchObject({ email: "a@b.cn", password: "123456", deviceName: "Web" });
    expect(localStorage.getItem("qlet.email")).toBe("a@b.cn");
  });

  it("offers the phone binding to an account without a phone; later goes on and hands the notice over", async () => {
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    type(within(emailForm()).getByLabelText("密码"), "long-password");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    const sheet = screen.getByRole("dialog", { name: "绑一下手机号" });
    expect(screen.getByText("欢迎回来")).toBeTruthy();
    expect(signedIn).not.toHaveBeenCalled();
    fireEvent.click(within(sheet).getByRole("button", { name: "稍后再说" }));
    // This screen goes away at once, so the main views show the notice.
    expect(signedIn).toHaveBeenCalledTimes(1);
    expect(signedIn).toHaveBeenCalledWith("好的，下次登录再提醒");
  });

  it("goes straight on when the account already has a phone", async () => {
    svc.on("GET /api/me", { body: { idents: [{ kind: "phone", value: "13800138000", masked: "138****8000" }] } });
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    type(within(emailForm()).getByLabelText("密码"), "long-password");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(signedIn).toHaveBeenCalledTimes(1);
  });

  it("uses the e-mail code once requested, which needs the agreement", async () => {
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "邮箱验证码" }));
    await flush();
    expect(within(emailForm()).getByTestId("note").textContent).toBe("验证码已发到邮箱");
    const secret = within(emailForm()).getByPlaceholderText("输入邮件里的 6 位验证码");
    type(secret, "654321");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(toast()).toBe("先勾选同意《用户协议》和《隐私政策》");
    fireEvent.click(within(emailForm()).getByRole("checkbox"));
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(svc.to("POST /api/auth/login-code")[0].body).toMatchObject({ kind: "email", target: "a@b.cn", code: "654321" });
  });

  it("turns the code field back into a password field when the address is edited", async () => {
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "邮箱验证码" }));
    await flush();
    expect(within(emailForm()).queryByRole("button", { name: /邮箱验证码|重发/ })).toBeNull();
    type(within(emailForm()).getByLabelText("邮箱"), "c@d.cn");
    expect((within(emailForm()).getByLabelText("密码") as HTMLInputElement).type).toBe("password");
    expect(within(emailForm()).getByRole("button", { name: "重发（60s）" })).toBeTruthy();
    type(within(emailForm()).getByLabelText("密码"), "246810");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(svc.to("POST /api/auth/login")[0].body).toMatchObject({ email: "c@d.cn", password: "246810" });
    expect(svc.to("POST /api/auth/login-code")).toHaveLength(0);
  });

  it("toasts the first 80 characters of a refusal and keeps the form", async () => {
    svc.on("POST /api/auth/login", { status: 401, body: { error: "错".repeat(100) } });
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    type(within(emailForm()).getByLabelText("密码"), "long-password");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(toast()).toBe("错".repeat(80));
    expect(screen.queryByText("欢迎回来")).toBeNull();
    expect(signedIn).not.toHaveBeenCalled();
  });

  it("keeps the token but stays when the refresh fails", async () => {
    svc.on("GET /api/topics", { status: 500, body: {} });
    type(within(emailForm()).getByLabelText("邮箱"), "a@b.cn");
    type(within(emailForm()).getByLabelText("密码"), "long-password");
    fireEvent.click(within(emailForm()).getByRole("button", { name: "登录" }));
    await flush();
    expect(toast()).toBe("HTTP 500");
    expect(localStorage.getItem("qlet.token")).toBe("tok-pw");
    expect(signedIn).not.toHaveBeenCalled();
  });
});
