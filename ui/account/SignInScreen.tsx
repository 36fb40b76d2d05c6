import { useEffect, useRef, useState, type FormEvent } from "react";
import { captchaConfig, fetchMe, loginWithCode, loginWithPassword, requestCode } from "../data/service";
import { fullRefresh } from "../data/sync";
import { BindPhoneSheet } from "./BindPhoneSheet";
import { BrandCard } from "./BrandCard";
import { CaptchaSlot, type CaptchaSlotHandle } from "./CaptchaSlot";
import { Field, PhoneField, PrimaryButton, SideButton, SmsCodeField } from "./fields";
import {
  TEXT,
  checkPhoneSignIn,
  checkSmsRequest,
  countdownLabel,
  isValidEmail,
  phoneDigits,
  planEmailSignIn,
  type CaptchaPass,
  type Field as FieldName,
} from "./sign-in-rules";
import { useCountdown } from "./useCountdown";
import { useSunnyLook } from "./useSunnyLook";
import { useToast } from "../shared/useToast";

export const NOTE_MS = 3200;

type Note = { text: string; style: "ok" | "err" } | null;

function messageOf(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The brand's first letter as a seal, the greeting and its sub-line. */
function FormHead({ title, sub }: { title: string; sub: string }) {
  return (
    <>
      <div className="grid h-11 w-11 place-items-center rounded-lg bg-[var(--seal)] text-[22px] font-bold text-[#fdfbf4] shadow-[0_8px_18px_-10px_rgba(166,61,47,.9)]" aria-hidden="true">
        Q
      </div>
      <h2 className="mt-4 text-[24px] font-semibold">{title}</h2>
      <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">{sub}</p>
    </>
  );
}

/** The sign-in screen: phone with SMS code first, e-mail for returning users. */
export function SignInScreen({ onSignedIn }: { onSignedIn: (notice?: string) => void }) {
  const look = useSunnyLook();
  const [toast, say] = useToast();
  const [mode, setMode] = useState<"phone" | "email">("phone");
  const [phone, setPhone] = useState("");
  const [smsCode, setSmsCode] = useState("");
  const [email, setEmail] = useState("");
  const [secret, setSecret] = useState("");
  const [codeRequested, setCodeRequested] = useState(false);
  const [agreed, setAgreed] = useState(false);
  const [agreeNudge, setAgreeNudge] = useState(false);
  const [errors, setErrors] = useState<Partial<Record<FieldName, string>>>({});
  const [note, setNoteState] = useState<Note>(null);
  const [busy, setBusy] = useState(false);
  const [leaving, setLeaving] = useState(false);
  const [appId, setAppId] = useState<string | null>(null);
  const [pass, setPass] = useState<CaptchaPass | null>(null);
  const [smsLeft, startSms] = useCountdown();
  const [emailLeft, startEmail] = useCountdown();
  const [bindOpen, setBindOpen] = useState(false);

  const refs = {
    phone: useRef<HTMLInputElement>(null),
    code: useRef<HTMLInputElement>(null),
    email: useRef<HTMLInputElement>(null),
    secret: useRef<HTMLInputElement>(null),
  };
  const slot = useRef<CaptchaSlotHandle>(null);
  const noteTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const busyRef = useRef(false);

  useEffect(() => {
    let live = true;
    void captchaConfig().then((id) => live && setAppId(id));
    return () => {
      live = false;
      clearTimeout(noteTimer.current);
    };
  }, []);

  const setNote = (next: Note) => {
    setNoteState(next);
    clearTimeout(noteTimer.current);
    if (next) noteTimer.current = setTimeout(() => setNoteState(null), NOTE_MS);
  };
  const focus = (field: FieldName) => refs[field].current?.focus();
  const setError = (field: FieldName, text?: string) => setErrors((e) => ({ ...e, [field]: text }));
  const clearError = (field: FieldName) => errors[field] && setError(field, undefined);
  // Editing a field clears that field's error.
  const edited = (field: FieldName, set: (value: string) => void) => (value: string) => {
    set(value);
    clearError(field);
  };

  const agreementOk = () => {
    if (agreed) return true;
    setAgreeNudge(true);
    say(TEXT.needAgreement);
    return false;
  };
  const captchaMissing = () => {
    setNote({ text: TEXT.needCaptcha, style: "err" });
    slot.current?.nudge();
  };

  const requestSms = async () => {
    if (smsLeft > 0) return;
    const check = checkSmsRequest(phone, appId, pass);
    if (check === "bad-phone") {
      setError("phone", TEXT.badPhone);
      focus("phone");
      return;
    }
    if (check === "need-captcha") return captchaMissing();
    const held = pass;
    // Every code request needs a fresh captcha pass.
    setPass(null);
    try {
      await requestCode({ kind: "phone", target: phoneDigits(phone), purpose: "login", ...(held ?? {}) });
      setNote(null);
      startSms();
      focus("code");
    } catch (e) {
      setNote({ text: messageOf(e), style: "err" });
    }
  };

  const requestEmailCode = async () => {
    if (emailLeft > 0) return;
    if (!isValidEmail(email)) return setError("email", TEXT.badEmail);
    try {
      await requestCode({ kind: "email", target: email.trim(), purpose: "login" });
      startEmail();
      setCodeRequested(true);
      setSecret("");
      setNote({ text: TEXT.emailCodeSent, style: "ok" });
      setTimeout(() => focus("secret"));
    } catch (e) {
      setNote({ text: messageOf(e), style: "err" });
    }
  };

  const runSignIn = async (action: () => Promise<unknown>, phoneCheck: boolean) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await action();
      setLeaving(true);
      const refreshed = await fullRefresh();
      if (!refreshed.live) throw new Error(refreshed.error || TEXT.refreshFailed);
      if (phoneCheck) {
        const me = await fetchMe().catch(() => null);
        if (me && !me.idents?.some((i) => i.kind === "phone")) {
          setBindOpen(true);
          return;
        }
      }
      onSignedIn();
    } catch (e) {
      setLeaving(false);
      say(messageOf(e).slice(0, 80));
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  };

  const signInPhone = (e: FormEvent) => {
    e.preventDefault();
    const check = checkPhoneSignIn(phone, smsCode, appId, pass);
    setErrors((old) => ({ ...old, phone: check.errors.phone, code: check.errors.code }));
    if (check.focus) focus(check.focus);
    if (check.needCaptcha) captchaMissing();
    if (!check.ok || !agreementOk()) return;
    void runSignIn(() => loginWithCode("phone", phoneDigits(phone), smsCode), false);
  };

  const signInEmail = (e: FormEvent) => {
    e.preventDefault();
    const plan = planEmailSignIn(email, secret, codeRequested);
    if (plan.kind === "error") {
      setError(plan.field, plan.text);
      focus(plan.field);
      return;
    }
    if (plan.kind === "code") {
      if (!agreementOk()) return;
      void runSignIn(() => loginWithCode("email", email.trim(), secret), true);
    } else {
      void runSignIn(() => loginWithPassword(email.trim(), secret), true);
    }
  };

  const switchMode = (next: "phone" | "email") => {
    setMode(next);
    setTimeout(() => focus(next === "phone" ? "phone" : "email"));
  };

  const agreement = (
    <label className={"mt-4 flex items-start gap-2 text-[12.5px] " + (agreeNudge ? "text-[var(--err)]" : "text-[var(--ink-3)]")}>
      <input
        type="checkbox"
        checked={agreed}
        onChange={(e) => {
          setAgreed(e.target.checked);
          setAgreeNudge(false);
        }}
        className="mt-0.5 accent-[var(--seal)]"
      />
      我已阅读并同意《用户协议》和《隐私政策》
    </label>
  );
  const noteLine = note && (
    <p className={"mt-3 text-center text-[13px] " + (note.style === "ok" ? "text-[var(--ok)]" : "text-[var(--err)]")} data-testid="note">
      {note.text}
    </p>
  );
  const submitRow = (
    <>
      <div className="mt-5">
        <PrimaryButton busy={busy} busyText="登录中…">
          登录
        </PrimaryButton>
      </div>
      {noteLine}
    </>
  );
  const formCard = "rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)] p-8";

  return (
    <div className="sunny flex items-center justify-center px-5 py-10" data-sky={look} data-testid="sign-in">
      <div className="grain" />
      <div
        className="relative grid w-full max-w-[880px] gap-6 md:grid-cols-[1fr_1.05fr]"
        style={{ opacity: leaving ? 0 : 1, transition: "opacity 0.35s ease", pointerEvents: leaving ? "none" : undefined }}
      >
        <BrandCard />
        <div>
          <form aria-label="登录" hidden={mode !== "phone"} onSubmit={signInPhone} noValidate className={formCard} style={{ boxShadow: "var(--shadow)" }}>
            <FormHead title="今天，想记点什么？" sub="用手机号登录，记下的念头都会回来。" />
            <div className="mt-6 space-y-4">
              <PhoneField
                ref={refs.phone}
                id="signin-phone"
                value={phone}
                error={errors.phone}
                onValue={edited("phone", setPhone)}
              />
              <SmsCodeField
                ref={refs.code}
                id="signin-sms"
                value={smsCode}
                error={errors.code}
                onValue={edited("code", setSmsCode)}
                side={
                  <SideButton disabled={smsLeft > 0} onClick={() => void requestSms()}>
                    {countdownLabel("获取验证码", smsLeft)}
                  </SideButton>
                }
              />
              <CaptchaSlot ref={slot} appId={appId} pass={pass} onPass={setPass} say={(text) => setNote({ text, style: "err" })} />
            </div>
            {submitRow}
            <div className="my-4 flex items-center gap-3 text-[12px] text-[var(--ink-3)]">
              <span className="h-px flex-1 bg-[var(--line)]" />或<span className="h-px flex-1 bg-[var(--line)]" />
            </div>
            <button type="button" disabled className="flex h-11 w-full cursor-not-allowed items-center justify-center gap-2 rounded-xl border border-[var(--line)] text-[13.5px] text-[var(--ink-3)] opacity-70">
              微信登录 <span className="rounded-full border border-[var(--line)] px-2 text-[11px]">第 2 期开放</span>
            </button>
            <button type="button" onClick={() => switchMode("email")} className="mt-4 block text-[13px] text-[var(--seal-ink)] hover:underline">
              老用户 · 邮箱密码登录
            </button>
            {agreement}
          </form>

          <form aria-label="老用户邮箱登录" hidden={mode !== "email"} onSubmit={signInEmail} noValidate className={formCard} style={{ boxShadow: "var(--shadow)" }}>
            <FormHead title="老用户登录" sub="用原来的邮箱和密码进来" />
            <div className="mt-6 space-y-4">
              <Field
                ref={refs.email}
                id="signin-email"
                label="邮箱"
                type="email"
                placeholder="注册时用的邮箱"
                autoComplete="email"
                value={email}
                error={errors.email}
                onChange={(e) => {
                  // A code asked for another address no longer counts.
                  setCodeRequested(false);
                  edited("email", setEmail)(e.target.value);
                }}
              />
              <Field
                ref={refs.secret}
                id="signin-secret"
                label="密码"
                {...(codeRequested
                  ? { type: "text", inputMode: "numeric" as const, placeholder: "输入邮件里的 6 位验证码", autoComplete: "one-time-code" }
                  : { type: "password", placeholder: "密码", autoComplete: "current-password" })}
                value={secret}
                error={errors.secret}
                onChange={(e) => edited("secret", setSecret)(e.target.value)}
                side={
                  !codeRequested && (
                    <SideButton disabled={emailLeft > 0} onClick={() => void requestEmailCode()}>
                      {countdownLabel("邮箱验证码", emailLeft)}
                    </SideButton>
                  )
                }
              />
            </div>
            {submitRow}
            {agreement}
            <button type="button" onClick={() => switchMode("phone")} className="mt-4 block text-[13px] text-[var(--seal-ink)] hover:underline">
              ← 用手机号登录
            </button>
          </form>
        </div>
      </div>
      {leaving && (
        <div className="fixed inset-0 grid place-items-center" style={{ animation: "plain-fade 0.35s ease both" }}>
          <div className="rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)] px-10 py-8 text-center" style={{ boxShadow: "var(--shadow)" }}>
            <div className="text-[24px] font-semibold">欢迎回来</div>
            <div className="mt-2 flex items-center justify-center gap-2 text-[13.5px] text-[var(--ink-3)]">
              <span className="spinner" aria-hidden="true" />
              正在同步数据…
            </div>
          </div>
        </div>
      )}
      {bindOpen && <BindPhoneSheet appId={appId} onClose={onSignedIn} />}
      {toast}
    </div>
  );
}
