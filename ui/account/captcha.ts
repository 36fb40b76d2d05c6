// Loading and running the captcha web script. The script defines a global
// constructor; it is loaded once per page and again only after a network failure.

import { CAPTCHA_SCRIPT_URL } from "../data/config";
import { serviceUrl } from "../data/service";
import type { CaptchaPass } from "./sign-in-rules";

export interface CaptchaResult {
  ret: number;
  ticket?: string;
  randstr?: string;
  errorMessage?: string;
}

export interface CaptchaInstance {
  show(): void;
}

export type CaptchaConstructor = new (appId: string, callback: (result: CaptchaResult) => void, options?: object) => CaptchaInstance;

declare global {
  interface Window {
    TencentCaptcha?: CaptchaConstructor;
  }
}

export const SCRIPT_BROKEN = "验证码脚本加载失败";
export const SCRIPT_UNREACHABLE = "验证码脚本加载失败，看看网络";

/** The configured script address; without one, the service's own stand-in. */
export function captchaScriptUrl(): string {
  return CAPTCHA_SCRIPT_URL || serviceUrl("/dev/captcha.js");
}

let loading: Promise<CaptchaConstructor> | null = null;

export function loadCaptcha(): Promise<CaptchaConstructor> {
  if (window.TencentCaptcha) return Promise.resolve(window.TencentCaptcha);
  loading ??= new Promise<CaptchaConstructor>((resolve, reject) => {
    const script = document.createElement("script");
    script.src = captchaScriptUrl();
    script.async = true;
    script.onload = () => {
      // A script that loads but brings no captcha stays broken for the page's life.
      if (window.TencentCaptcha) resolve(window.TencentCaptcha);
      else reject(new Error(SCRIPT_BROKEN));
    };
    script.onerror = () => {
      script.remove();
      loading = null;
      reject(new Error(SCRIPT_UNREACHABLE));
    };
    document.head.appendChild(script);
  });
  return loading;
}

export type CaptchaOutcome = { pass: CaptchaPass } | { error: string } | { closed: true };

/** The first decisive callback result of one captcha run. */
export function readCaptchaResult(result: CaptchaResult): CaptchaOutcome {
  if (result.ret === 0 && result.ticket && result.randstr) return { pass: { ticket: result.ticket, randstr: result.randstr } };
  if (result.ret === 2) return { closed: true };
  return { error: result.errorMessage ? `安全验证没通过：${result.errorMessage}` : "安全验证没通过，请再试一次" };
}

/** Shows the captcha and settles with its first decisive result. */
export async function runCaptcha(appId: string): Promise<CaptchaOutcome> {
  const Captcha = await loadCaptcha();
  return new Promise((resolve) => {
    let settled = false;
    const captcha = new Captcha(appId, (result) => {
      if (settled) return;
      settled = true;
      resolve(readCaptchaResult(result));
    });
    captcha.show();
  });
}
