// Input rules of the sign-in and account screens: phone formatting, the e-mail
// check and the order in which the sign-in forms report what is missing.

/** The digits of a phone text, at most 11. A pasted "+86" country code is dropped first. */
export function phoneDigits(text: string): string {
  let digits = text.replace(/\D/g, "");
  if (digits.length === 13 && digits.startsWith("86")) digits = digits.slice(2);
  return digits.slice(0, 11);
}

/**
 * Groups the digits 3, 4 and 4 with single spaces, as typed. The result is at
 * most 13 characters, so the field needs no length limit of its own, which
 * would cut a pasted "+86 …" number before it gets here.
 */
export function formatPhone(text: string): string {
  const d = phoneDigits(text);
  return [d.slice(0, 3), d.slice(3, 7), d.slice(7)].filter(Boolean).join(" ");
}

/** Valid with exactly 11 digits (the field always holds the formatted text). */
export function isValidPhone(text: string): boolean {
  return phoneDigits(text).length === 11;
}

/** One at-sign with something before it, and a dot with something on both sides after it; no blanks. */
export function isValidEmail(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text.trim());
}

export const isSixDigits = (text: string) => /^\d{6}$/.test(text);

export interface CaptchaPass {
  ticket: string;
  randstr: string;
}

export const TEXT = {
  badPhone: "请输入正确的手机号",
  badSmsCode: "请输入 6 位短信验证码",
  needCaptcha: "请先完成上面的滑块安全验证",
  badEmail: "请输入正确的邮箱",
  badSecret: "填密码（至少 8 位），或填 6 位邮箱验证码",
  needAgreement: "先勾选同意《用户协议》和《隐私政策》",
  emailCodeSent: "验证码已发到邮箱",
  refreshFailed: "连接服务器失败",
} as const;

export type Field = "phone" | "code" | "email" | "secret";

export interface PhoneSignInCheck {
  errors: Partial<Record<Field, string>>;
  /** The field to focus, the first one found wrong. */
  focus: Field | null;
  /** The captcha is configured and no pass is held. */
  needCaptcha: boolean;
  ok: boolean;
}

/** Checks the phone form all at once, so every error shows together. */
export function checkPhoneSignIn(phone: string, code: string, appId: string | null, pass: CaptchaPass | null): PhoneSignInCheck {
  const errors: PhoneSignInCheck["errors"] = {};
  let focus: Field | null = null;
  const phoneOk = isValidPhone(phone);
  if (!phoneOk) {
    errors.phone = TEXT.badPhone;
    focus = "phone";
  }
  if (!isSixDigits(code)) {
    errors.code = TEXT.badSmsCode;
    if (phoneOk) focus = "code";
  }
  const needCaptcha = !!appId && !pass;
  return { errors, focus, needCaptcha, ok: !errors.phone && !errors.code && !needCaptcha };
}

export type SmsRequestCheck = "bad-phone" | "need-captcha" | "ok";

export function checkSmsRequest(phone: string, appId: string | null, pass: CaptchaPass | null): SmsRequestCheck {
  if (!isValidPhone(phone)) return "bad-phone";
  if (appId && !pass) return "need-captcha";
  return "ok";
}

export type EmailSignInPlan =
  | { kind: "error"; field: Field; text: string }
  | { kind: "code" }
  | { kind: "password" };

/**
 * Decides how the e-mail form signs in. A 6-digit secret is a code only when a
 * code was requested for the address as it stands; otherwise it is a password.
 */
export function planEmailSignIn(email: string, secret: string, codeRequested: boolean): EmailSignInPlan {
  if (!isValidEmail(email)) return { kind: "error", field: "email", text: TEXT.badEmail };
  if (codeRequested && isSixDigits(secret)) return { kind: "code" };
  if (secret.length < 6) return { kind: "error", field: "secret", text: TEXT.badSecret };
  return { kind: "password" };
}

export function boundToast(digits: string): string {
  return `已绑定 ${digits.slice(0, 3)}****${digits.slice(-4)}，下次可以手机号登录`;
}

export function countdownLabel(idle: string, left: number): string {
  return left > 0 ? `重发（${left}s）` : idle;
}
