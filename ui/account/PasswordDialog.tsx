import { useEffect, useRef, useState } from "react";
import { setPassword } from "../data/service";
import { Dialog, DialogButton, DialogButtons, DialogNote } from "./Dialog";
import type { RunOptions } from "./account-run";

export const MIN_PASSWORD = 8;

interface PasswordDialogProps {
  hasPassword: boolean;
  run: (operation: () => Promise<unknown>, options: RunOptions) => Promise<void>;
  say: (text: string) => void;
  onClose: () => void;
}

/** Sets or changes the password of the e-mail sign-in. */
export function PasswordDialog({ hasPassword, run, say, onClose }: PasswordDialogProps) {
  const [password, setValue] = useState("");
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  // Counted in characters, as the service counts them.
  const long = [...password].length >= MIN_PASSWORD;

  const confirm = async () => {
    if (!long) return setNote(`密码至少 ${MIN_PASSWORD} 位`);
    setBusy(true);
    try {
      await run(() => setPassword(password), {
        success: () => {
          say("密码已更新");
          onClose();
        },
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={hasPassword ? "修改密码" : "设置密码"} onDismiss={onClose}>
      <p className="mt-1 text-[13.5px] text-[var(--ink-3)]">邮箱 + 密码登录时用；至少 8 位。</p>
      <div>
        <input
          ref={field}
          type="password"
          aria-label="新密码"
          placeholder="新密码（至少 8 位）"
          autoComplete="new-password"
          value={password}
          onChange={(e) => {
            setValue(e.target.value);
            setNote("");
          }}
          // Enter confirms, and tells why when the password is too short (the button is disabled then).
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing && !busy) void confirm();
          }}
          className="mt-4 h-11 w-full rounded-xl border border-[var(--line)] bg-[var(--panel)] px-3.5 text-[15px] text-[var(--ink)] outline-none focus:border-[var(--accent)] focus:ring-2 focus:ring-[var(--accent-ring)]"
        />
        <DialogNote text={note} />
        <DialogButtons>
          <DialogButton onClick={onClose}>取消</DialogButton>
          <DialogButton primary disabled={!long || busy} onClick={() => void confirm()}>
            确认
          </DialogButton>
        </DialogButtons>
      </div>
    </Dialog>
  );
}
