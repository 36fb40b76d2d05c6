import { useEffect, useRef, type ReactNode } from "react";

interface DialogProps {
  title: string;
  /** Escape and a click on the backdrop. */
  onDismiss: () => void;
  children: ReactNode;
}

/** The account panel's dialogs: a card over a dimmed backdrop, fading in. */
export function Dialog({ title, onDismiss, children }: DialogProps) {
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !e.isComposing) dismiss.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  return (
    <div
      className="fixed inset-0 z-50 grid place-items-center bg-[rgba(20,18,14,.42)] px-4"
      style={{ animation: "plain-fade 0.22s ease both" }}
      onClick={onDismiss}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={title}
        className="w-full max-w-[420px] rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)] p-7 font-[family-name:var(--sans)]"
        style={{ boxShadow: "var(--shadow)" }}
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="font-[family-name:var(--serif)] text-[21px] font-semibold">{title}</h2>
        {children}
      </div>
    </div>
  );
}

export function DialogNote({ text }: { text: string }) {
  return (
    <p className="mt-3 min-h-[1.2em] text-[13px] text-[var(--err)]" data-testid="dialog-note">
      {text}
    </p>
  );
}

export function DialogButtons({ children }: { children: ReactNode }) {
  return <div className="mt-5 flex justify-end gap-2">{children}</div>;
}

export function DialogButton({ primary, ...props }: React.ButtonHTMLAttributes<HTMLButtonElement> & { primary?: boolean }) {
  return (
    <button
      type="button"
      className={
        "h-10 rounded-xl px-4 text-[14px] disabled:cursor-not-allowed disabled:opacity-50 " +
        (primary ? "bg-[var(--seal)] font-semibold text-[#fdfbf4] hover:brightness-105" : "border border-[var(--line-strong)] text-[var(--ink-2)] hover:border-[var(--accent)]")
      }
      {...props}
    />
  );
}
