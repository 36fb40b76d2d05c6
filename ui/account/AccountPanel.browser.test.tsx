import "../styles/app.css";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import { userEvent } from "vitest/browser";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeService, signIn, type FakeService } from "../data/testing/fake-service";
import { AccountPanel } from "./AccountPanel";

const PHONE = { kind: "phone", value: "13800138000", masked: "138****8000" };
const EMAIL = { kind: "email", value: "a@b.cn", masked: "a***@b.cn" };

let svc: FakeService;
let idents: (typeof PHONE)[];
let verified: boolean;

beforeEach(() => {
  signIn();
  idents = [PHONE, EMAIL];
  verified = false;
  svc = fakeService()
    .on("GET /api/auth/captcha-config", { body: { appId: null } })
    .on("GET /api/me", () => ({
      body: { userId: "u1", createdAt: "2025-03-09T04:00:00.000Z", fragmentCount: 12480, hasPassword: false, idents },
    }))
    .on("GET /api/me/sessions", {
      body: [
        { id: "s1", deviceName: "Linux", lastSeenAt: new Date().toISOString(), current: true },
        { id: "s2", deviceName: "", lastSeenAt: new Date(Date.now() - 3 * 3600_000).toISOString(), current: false },
      ],
    })
    .on("POST /api/auth/code", { body: {} })
    .on("POST /api/me/verify", (r) => {
      if ((r.body as { code: string }).code !== "246810") return { status: 400, body: { error: "验证码不对" } };
      verified = true;
      return { body: { ok: true } };
    })
    .on("DELETE /api/me/idents/email", () => {
      if (!verified) return { status: 403, body: { error: "为了账号安全，请先验证身份", needVerify: true } };
      idents = [PHONE];
      return { body: { ok: true } };
    })
    .on("GET /api/me/export", { status: 403, body: { error: "为了账号安全，请先验证身份", needVerify: true } });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
});

const toast = () => [...document.querySelectorAll("[role=status][aria-live=polite]")].map((n) => n.textContent).join("|");
const region = (name: string) => screen.getByRole("region", { name });

async function openPanel() {
  render(<AccountPanel onClose={() => {}} />);
  await screen.findByRole("region", { name: "我的账号" });
}

describe("the account panel in Chromium", () => {
  it("shows the account with its join line and devices", async () => {
    await openPanel();
    expect(screen.getByTestId("join-line").textContent).toBe("2025 年 3 月 9 日加入 · 12,480 条碎片");
    const devices = region("登录设备");
    expect(within(devices).getByText("未命名设备")).toBeTruthy();
    expect(within(devices).getByText("3 小时前")).toBeTruthy();
    expect(within(region("我的数据")).getByText("12,480 条碎片，连同主题和备忘")).toBeTruthy();
  });

  it("an unbinding refused for verification asks for the code, keeps a wrong one out, then unbinds by itself", async () => {
    await openPanel();
    await userEvent.click(within(screen.getByRole("group", { name: "邮箱" })).getByRole("button", { name: "解绑" }));
    const dialog = await screen.findByRole("dialog", { name: "验证身份" });
    // The phone comes first; without a captcha the code is asked for at once.
    expect(dialog.textContent).toContain("验证码会发到 138****8000。");
    await vi.waitFor(() => expect(svc.to("POST /api/auth/code")).toHaveLength(1));
    expect(svc.to("POST /api/auth/code")[0].body).toEqual({ kind: "phone", target: "13800138000", purpose: "verify" });

    const first = within(dialog).getByRole("textbox", { name: "第 1 位" });
    await userEvent.click(first);
    await userEvent.keyboard("111111");
    await userEvent.click(within(dialog).getByRole("button", { name: "确认" }));
    await vi.waitFor(() => expect(within(dialog).getByTestId("dialog-note").textContent).toBe("验证码不对"));
    expect((first as HTMLInputElement).value).toBe("");
    expect(svc.to("DELETE /api/me/idents/email")).toHaveLength(1);

    await userEvent.click(first);
    await userEvent.keyboard("246810");
    await userEvent.click(within(dialog).getByRole("button", { name: "确认" }));
    await vi.waitFor(() => expect(toast()).toContain("已解绑邮箱"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(svc.to("DELETE /api/me/idents/email")).toHaveLength(2);
    // The account is read again: the phone alone is left and cannot go.
    await vi.waitFor(() => expect(within(screen.getByRole("group", { name: "邮箱" })).getByText("还没绑定")).toBeTruthy());
    expect((within(screen.getByRole("group", { name: "手机号" })).getByRole("button", { name: "解绑" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("an export refused for verification is not repeated; its refusal is the toast", async () => {
    await openPanel();
    await userEvent.click(within(region("我的数据")).getByRole("button", { name: "Markdown" }));
    await vi.waitFor(() => expect(toast()).toContain("为了账号安全，请先验证身份"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(svc.to("GET /api/me/export")).toHaveLength(1);
  });

  it("an account without identities cannot be verified and says where to bind one", async () => {
    idents = [];
    svc.on("POST /api/me/sessions/revoke-others", { status: 403, body: { error: "x", needVerify: true } });
    await openPanel();
    await userEvent.click(within(region("登录设备")).getByRole("button", { name: "退出其他所有设备" }));
    const dialog = await screen.findByRole("dialog", { name: "验证身份" });
    expect(dialog.textContent).toContain("这个账号还没有绑定邮箱或手机号，收不了验证码。");
    await userEvent.click(within(dialog).getByRole("button", { name: "知道了" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(svc.to("POST /api/auth/code")).toHaveLength(0);
  });

  it("a failed load keeps the loading card with the error and a retry", async () => {
    let fail = true;
    svc.on("GET /api/me/sessions", () => (fail ? { status: 502, body: { error: "服务暂时不可用" } } : { body: [] }));
    render(<AccountPanel onClose={() => {}} />);
    await screen.findByText("服务暂时不可用");
    expect(screen.getByText("正在读取账号信息…")).toBeTruthy();
    fail = false;
    await act(async () => userEvent.click(screen.getByRole("button", { name: "重试" })));
    await screen.findByRole("region", { name: "我的账号" });
  });
});
