import { useCallback, useEffect, useRef, useState } from "react";
import { requestCode, verifyIdentity, type Me } from "../data/service";
import { CaptchaSlot } from "./CaptchaSlot";
import { CodeBoxes, type CodeBoxesHandle } from "./CodeBoxes";
import { Dialog, DialogButton, DialogButtons, DialogNote } from "./Dialog";
import { messageOf, verifyTarget } from "./account-rules";
import { isSixDigits, type CaptchaPass } from "./sign-in-rules";

interface VerifyDialogProps {
  me: Pick<Me, "idents">;
  appId: string | null;
  onVerified: () => void;
  onCancel: () => void;
}

/** Proves again who the user is, with a code sent to the account's phone or e-mail. */
export function VerifyDialog({ me, appId, onVerified, onCancel }: VerifyDialogProps) {
  // Chosen once, when the dialog opens.
  const [target] = useState(() => verifyTarget(me, appId));
  const [code, setCode] = useState("");
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const boxes = useRef<CodeBoxesHandle>(null);
  const asked = useRef(false);

  const sendCode = useCallback(
    async (pass: CaptchaPass | null) => {
      if (!target) return;
      try {
        await requestCode({ kind: target.kind, target: target.value, purpose: "verify", ...(pass ?? {}) });
      } catch (e) {
        setNote(messageOf(e));
      }
    },
    [target],
  );

  useEffect(() => boxes.current?.focus(), []);
  useEffect(() => {
    // Asked once, when the dialog opens; there is no resend.
    if (asked.current || !target || target.needCaptcha) return;
    asked.current = true;
    void sendCode(null);
  }, [target, sendCode]);

  if (!target) {
    return (
      <Dialog title="验证身份" onDismiss={onCancel}>
        <p className="mt-2 text-[14px]">这个账号还没有绑定邮箱或手机号，收不了验证码。</p>
        <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">先在「登录方式」里绑一个。</p>
        <DialogButtons>
          <DialogButton primary onClick={onCancel}>
            知道了
          </DialogButton>
        </DialogButtons>
      </Dialog>
    );
  }

  const confirm = async () => {
    setBusy(true);
    try {
      await verifyIdentity({ kind: target.kind, target: target.value, code });
      onVerified();
    } catch (e) {
      setNote(messageOf(e));
      boxes.current?.clear();
      boxes.current?.focus();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title="验证身份" onDismiss={onCancel}>
      <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">
        验证码会发到 {target.masked}
        {target.needCaptcha ? "，先过上面的安全验证。" : "。"}
      </p>
      <div className="mt-4 space-y-3">
        {/* The pass is spent on the one code request, so the slot is never shown as passed. */}
        {target.needCaptcha && <CaptchaSlot appId={appId} pass={null} onPass={(pass) => void sendCode(pass)} say={setNote} />}
        <CodeBoxes ref={boxes} label="身份验证码" onChange={setCode} />
      </div>
      <DialogNote text={note} />
      <p className="text-[12px] text-[var(--ink-3)]">验证过后 10 分钟内不再问。</p>
      <DialogButtons>
        <DialogButton onClick={onCancel}>取消</DialogButton>
        <DialogButton primary disabled={!isSixDigits(code) || busy} onClick={() => void confirm()}>
          确认
        </DialogButton>
      </DialogButtons>
    </Dialog>
  );
}
