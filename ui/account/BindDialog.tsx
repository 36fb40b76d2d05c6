import { useEffect, useRef, useState } from "react";
import { bindIdent, requestCode, type IdentKind } from "../data/service";
import { CaptchaSlot, type CaptchaSlotHandle } from "./CaptchaSlot";
import { CodeBoxes, type CodeBoxesHandle } from "./CodeBoxes";
import { Dialog, DialogButton, DialogButtons, DialogNote } from "./Dialog";
import { messageOf } from "./account-rules";
import type { RunOptions } from "./account-run";
import { formatPhone, isSixDigits, isValidEmail, phoneDigits, type CaptchaPass } from "./sign-in-rules";
import { useCountdown } from "./useCountdown";

export const IDENT_LABEL: Record<IdentKind, string> = { phone: "手机号", email: "邮箱" };

interface BindDialogProps {
  kind: IdentKind;
  appId: string | null;
  run: (operation: () => Promise<unknown>, options: RunOptions) => Promise<void>;
  say: (text: string) => void;
  onClose: () => void;
}

/** Binds a phone number or an e-mail address with a code sent to it. */
export function BindDialog({ kind, appId, run, say, onClose }: BindDialogProps) {
  const label = IDENT_LABEL[kind];
  const [target, setTarget] = useState("");
  const [code, setCode] = useState("");
  const [note, setNote] = useState("");
  const [pass, setPass] = useState<CaptchaPass | null>(null);
  const [busy, setBusy] = useState(false);
  const [left, startCountdown] = useCountdown();
  const slot = useRef<CaptchaSlotHandle>(null);
  const boxes = useRef<CodeBoxesHandle>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => field.current?.focus(), []);

  const sent = kind === "phone" ? phoneDigits(target) : target.trim();
  const valid = kind === "phone" ? sent.length === 11 : isValidEmail(target);

  const getCode = async () => {
    if (left > 0) return;
    if (!valid) return setNote(label + "格式不对");
    if (kind === "phone" && appId && !pass) {
      setNote("先完成上面的安全验证");
      slot.current?.nudge();
      return;
    }
    setNote("");
    const held = kind === "phone" ? pass : null;
    if (kind === "phone") setPass(null);
    try {
      await requestCode({ kind, target: sent, purpose: "bind", ...(held ?? {}) });
      startCountdown();
      boxes.current?.focus();
    } catch (e) {
      setNote(messageOf(e));
    }
  };

  const confirm = async () => {
    setBusy(true);
    try {
      await run(() => bindIdent({ kind, target: sent, code }), {
        success: () => {
          say("已绑定" + label);
          onClose();
        },
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={"绑定" + label} onDismiss={onClose}>
      <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">填你的{label}，验证码证明是你的。</p>
      <div className="mt-4 space-y-3">
        <div className="flex h-11 items-center gap-2 rounded-xl border border-[var(--line)] bg-[var(--panel)] px-3.5 focus-within:border-[var(--accent)]">
          {kind === "phone" && <span className="text-[14px] text-[var(--ink-3)]">+86</span>}
          <input
            ref={field}
            aria-label={label}
            placeholder={label}
            inputMode={kind === "phone" ? "numeric" : "email"}
            type={kind === "phone" ? "tel" : "email"}
            value={target}
            onChange={(e) => {
              setTarget(kind === "phone" ? formatPhone(e.target.value) : e.target.value);
              setNote("");
            }}
            className="min-w-0 flex-1 bg-transparent text-[15px] text-[var(--ink)] outline-none placeholder:text-[var(--wx)]"
          />
        </div>
        {kind === "phone" && <CaptchaSlot ref={slot} appId={appId} pass={pass} onPass={setPass} say={setNote} />}
        <div className="flex items-center gap-3">
          <div className="min-w-0 flex-1">
            <CodeBoxes ref={boxes} label={`绑定${label}的验证码`} onChange={setCode} />
          </div>
        </div>
        <button
          type="button"
          disabled={left > 0 || !valid}
          onClick={() => void getCode()}
          className="text-[13px] text-[var(--seal-ink)] hover:underline disabled:cursor-not-allowed disabled:text-[var(--ink-3)] disabled:no-underline"
        >
          {left > 0 ? `${left} 秒后重发` : "获取验证码"}
        </button>
      </div>
      <DialogNote text={note} />
      <DialogButtons>
        <DialogButton onClick={onClose}>取消</DialogButton>
        <DialogButton primary disabled={!valid || !isSixDigits(code) || busy} onClick={() => void confirm()}>
          确认绑定
        </DialogButton>
      </DialogButtons>
    </Dialog>
  );
}
