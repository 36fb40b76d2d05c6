import { describe, expect, it } from "vitest";
import { boundToast, checkPhoneSignIn, checkSmsRequest, formatPhone, isValidEmail, planEmailSignIn, TEXT } from "./sign-in-rules";

describe("phone formatting", () => {
  it.each([
    ["", ""],
    ["138", "138"],
    ["1380", "138 0"],
    ["13800138000", "138 0013 8000"],
    ["138 0013 8000 99", "138 0013 8000"],
    ["138-0013-8000", "138 0013 8000"],
    ["abc13x8", "138"],
    // A pasted country code is dropped before the 11-digit cut.
    ["+86 138 0013 8000", "138 0013 8000"],
    ["+86-138-0013-8000", "138 0013 8000"],
    ["86 138 0013 8000", "138 0013 8000"],
    // Every other input keeps the plain rule.
    ["+86 138 0013 800", "861 3800 1380"],
    ["+1 415 555 0100", "141 5555 0100"],
    ["8613800138000123", "861 3800 1380"],
  ])("%j → %j", (input, formatted) => {
    expect(formatPhone(input)).toBe(formatted);
  });
});

describe("e-mail check", () => {
  it.each([
    ["a@b.c", true],
    ["  someone@example.com  ", true],
    ["first.last@mail.example.cn", true],
    ["a@b", false],
    ["@b.c", false],
    ["a@.c", false],
    ["a@b.", false],
    ["a@@b.c", false],
    ["a@b@c.d", false],
    ["a b@c.d", false],
    ["", false],
  ])("%j → %s", (email, ok) => {
    expect(isValidEmail(email)).toBe(ok);
  });
});

describe("phone sign-in check reports every problem at once", () => {
  const pass = { ticket: "t", randstr: "r" };
  it.each([
    ["138 0013", "12", "app", null, { phone: TEXT.badPhone, code: TEXT.badSmsCode }, "phone", true],
    ["138 0013 8000", "12", "app", pass, { code: TEXT.badSmsCode }, "code", false],
    ["138 0013 8000", "123456", "app", null, {}, null, true],
    ["138 0013 8000", "123456", null, null, {}, null, false],
    ["138 0013 8000", "12345a", null, null, { code: TEXT.badSmsCode }, "code", false],
  ])("phone %j code %j app %s pass %o", (phone, code, appId, held, errors, focus, needCaptcha) => {
    const check = checkPhoneSignIn(phone, code, appId, held);
    expect(check.errors).toEqual(errors);
    expect(check.focus).toBe(focus);
    expect(check.needCaptcha).toBe(needCaptcha);
    expect(check.ok).toBe(Object.keys(errors).length === 0 && !needCaptcha);
  });

  it("asks for the phone before the captcha when requesting a code", () => {
    expect(checkSmsRequest("138", "app", null)).toBe("bad-phone");
    expect(checkSmsRequest("138 0013 8000", "app", null)).toBe("need-captcha");
    expect(checkSmsRequest("138 0013 8000", null, null)).toBe("ok");
    expect(checkSmsRequest("138 0013 8000", "app", { ticket: "t", randstr: "r" })).toBe("ok");
  });
});

describe("e-mail sign-in plan", () => {
  it.each([
    ["bad", "123456", true, { kind: "error", field: "email", text: TEXT.badEmail }],
    ["a@b.c", "123456", true, { kind: "code" }],
    // Without a code requested for this address, six digits are a password.
    ["a@b.c", "123456", false, { kind: "password" }],
    ["a@b.c", "12345", true, { kind: "error", field: "secret", text: TEXT.badSecret }],
    ["a@b.c", "abcdef", true, { kind: "password" }],
    ["a@b.c", "abcdefg", false, { kind: "password" }],
    ["a@b.c", "", false, { kind: "error", field: "secret", text: TEXT.badSecret }],
  ])("%j / %j / requested %s", (email, secret, requested, plan) => {
    expect(planEmailSignIn(email, secret, requested)).toEqual(plan);
  });
});

it("masks the bound phone in the confirmation", () => {
  expect(boundToast("13800138000")).toBe("已绑定 138****8000，下次可以手机号登录");
});
