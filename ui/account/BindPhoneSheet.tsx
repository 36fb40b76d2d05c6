import { useEffect, useRef, useState } from "react";
import { bindIdent, requestCode } from "../data/service";
import { CaptchaSlot, type CaptchaSlotHandle } from "./CaptchaSlot";
import { PhoneField, PrimaryButton, SideButton, SmsCodeField } from "./fields";
import { TEXT, boundToast, checkSmsRequest, countdownLabel, isSixDigits, phoneDigits, type CaptchaPass } from "./sign-in-rules";
import { useCountdown } from "./useCountdown";

interface BindPhoneSheetProps {
  appId: string | null;
  /**
   * Called however the sheet closes; the main views follow and show the
   * notice, since this screen is gone by the time a toast here would be read.
   */
  onClose: (notice?: string) => void;
}

/** Offered after an e-mail sign-in when the account has no phone yet. */
export function BindPhoneSheet({ appId, onClose }: BindPhoneSheetProps) {
  const [phone, setPhone] = useState("");
  const [code, setCode] = useState("");
  const [pass, setPass] = useState<CaptchaPass | null>(null);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [left, startCountdown] = useCountdown();
  const phoneRef = useRef<HTMLInputElement>(null);
  const codeRef = useRef<HTMLInputElement>(null);
  const slot = useRef<CaptchaSlotHandle>(null);

  useEffect(() => {
    const timer = setTimeout(() => phoneRef.current?.focus(), 80);
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.isComposing && onClose();
    window.addEventListener("keydown", onKey);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("keydown", onKey);
    };
  }, [onClose]);

  const digits = phoneDigits(phone);

  const sendCode = async () => {
    if (left > 0 || busy) return;
    const check = checkSmsRequest(phone, appId, pass);
    if (check === "bad-phone") {
      setError(TEXT.badPhone);
      phoneRef.current?.focus();
      return;
    }
    if (check === "need-captcha") {
      setError("先完成上面的安全验证");
      slot.current?.nudge();
      return;
    }
    const held = pass;
    setPass(null);
    try {
      await requestCode({ kind: "phone", target: digits, purpose: "bind", ...(held ?? {}) });
      setError("");
      startCountdown();
      codeRef.current?.focus();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
  };

  const bind = async () => {
    setBusy(true);
    try {
      await bindIdent({ kind: "phone", target: digits, code });
      onClose(boundToast(digits));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setCode("");
    } finally {
      setBusy(false);
    }
  };

  const later = () => {
    onClose("好的，下次登录再提醒");
  };

  return (
    <div className="fixed inset-0 z-40 grid place-items-center bg-[rgba(20,18,14,.42)] px-4" onClick={() => onClose()}>
      <form
        role="dialog"
        aria-label="绑一下手机号"
        className="w-full max-w-[420px] rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)] p-7"
        style={{ boxShadow: "var(--shadow)" }}
        onClick={(e) => e.stopPropagation()}
        onSubmit={(e) => {
          e.preventDefault();
          if (digits.length === 11 && isSixDigits(code) && !busy) void bind();
        }}
      >
        <h2 className="text-[22px] font-semibold">绑一下手机号</h2>
        <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">绑好手机号，换台设备也能回来，记下的不会丢。</p>
        <div className="mt-5 space-y-4">
          <PhoneField ref={phoneRef} id="bind-phone" value={phone} onValue={setPhone} />
          <CaptchaSlot ref={slot} appId={appId} pass={pass} onPass={setPass} say={setError} />
          <SmsCodeField
            ref={codeRef}
            id="bind-code"
            value={code}
            onValue={setCode}
            side={
              <SideButton disabled={left > 0 || busy} onClick={() => void sendCode()}>
                {countdownLabel("获取验证码", left)}
              </SideButton>
            }
          />
        </div>
        {error && <p className="mt-3 text-[13px] text-[var(--err)]">{error}</p>}
        <div className="mt-5">
          <PrimaryButton busy={busy} busyText="绑定中…" disabled={digits.length !== 11 || !isSixDigits(code) || busy}>
            绑定
          </PrimaryButton>
        </div>
        <button type="button" onClick={later} className="mt-3 w-full text-center text-[13px] text-[var(--ink-3)] hover:text-[var(--ink)]">
          稍后再说
        </button>
      </form>
    </div>
  );
}
