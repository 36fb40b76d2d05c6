import type { InputHTMLAttributes, ReactNode, Ref } from "react";
import { formatPhone } from "./sign-in-rules";

interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
  error?: string;
  side?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

/** A labelled input of the sunny forms with its error line underneath. */
export function Field({ label, error, side, ref, id, ...input }: FieldProps) {
  const errorId = error ? `${id}-error` : undefined;
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-[12.5px] text-[var(--ink-2)]">
        {label}
      </label>
      <div className="flex gap-2">
        <input
          ref={ref}
          id={id}
          aria-invalid={error ? true : undefined}
          aria-describedby={errorId}
          className={
            "h-11 min-w-0 flex-1 rounded-xl border bg-[var(--panel)] px-3.5 font-[family-name:var(--sans)] text-[15px] text-[var(--ink)] outline-none placeholder:text-[var(--wx)] focus:border-[var(--accent)] focus:ring-2 focus:ring-[var(--accent-ring)] " +
            (error ? "border-[var(--err)]" : "border-[var(--line)]")
          }
          {...input}
        />
        {side}
      </div>
      {error && (
        <p id={errorId} className="mt-1 text-[12px] text-[var(--err)]">
          {error}
        </p>
      )}
    </div>
  );
}

export function SideButton({ children, ...props }: React.ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      className="h-11 flex-none rounded-xl border border-[var(--line-strong)] bg-[var(--panel)] px-3.5 text-[13px] whitespace-nowrap text-[var(--ink-2)] hover:border-[var(--accent)] disabled:cursor-not-allowed disabled:opacity-55"
      {...props}
    >
      {children}
    </button>
  );
}

export function PrimaryButton({ busy, busyText, children, ...props }: React.ButtonHTMLAttributes<HTMLButtonElement> & { busy?: boolean; busyText?: string }) {
  return (
    <button
      type="submit"
      className="flex h-12 w-full items-center justify-center gap-2 rounded-xl bg-[var(--seal)] text-[15.5px] font-semibold tracking-[0.2em] text-[#fdfbf4] shadow-[0_12px_24px_-14px_rgba(166,61,47,.8)] hover:brightness-105 disabled:opacity-70"
      {...props}
    >
      {busy ? (
        <>
          <span className="spinner" aria-hidden="true" />
          {busyText}
        </>
      ) : (
        children
      )}
    </button>
  );
}

interface EntryProps {
  id: string;
  value: string;
  onValue: (value: string) => void;
  error?: string;
  side?: ReactNode;
  ref?: Ref<HTMLInputElement>;
}

/** The phone number, grouped 3-4-4 as it is typed or pasted. */
export function PhoneField({ onValue, ...props }: EntryProps) {
  return (
    <Field {...props} label="手机号" placeholder="用于登录和找回" inputMode="numeric" autoComplete="tel" onChange={(e) => onValue(formatPhone(e.target.value))} />
  );
}

/** The six-digit SMS code; anything but digits is dropped. */
export function SmsCodeField({ onValue, ...props }: EntryProps) {
  return (
    <Field
      {...props}
      label="短信验证码"
      placeholder="6 位数字"
      inputMode="numeric"
      autoComplete="one-time-code"
      maxLength={6}
      onChange={(e) => onValue(e.target.value.replace(/\D/g, "").slice(0, 6))}
    />
  );
}
