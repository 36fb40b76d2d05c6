import { useImperativeHandle, useRef, type Ref, type ReactNode } from "react";
import { CheckIcon } from "../shared/icons";
import { runCaptcha } from "./captcha";
import type { CaptchaPass } from "./sign-in-rules";

export interface CaptchaSlotHandle {
  /** Shakes the slot and runs the captcha when that is possible. */
  nudge(): void;
}

interface CaptchaSlotProps {
  appId: string | null;
  pass: CaptchaPass | null;
  onPass: (pass: CaptchaPass) => void;
  say: (message: string) => void;
  label?: string;
  ref?: Ref<CaptchaSlotHandle>;
}

function ShieldIcon() {
  return (
    <svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.5} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M12 3l7 3v5c0 4.5-3 8.2-7 10-4-1.8-7-5.5-7-10V6z" />
      <path d="M9 12l2 2 4-4" />
    </svg>
  );
}

/** The captcha bar: waiting for the service to enable it, ready to run, or passed. */
export function CaptchaSlot({ appId, pass, onPass, say, label = "完成安全验证", ref }: CaptchaSlotProps) {
  const running = useRef(false);
  const wrapper = useRef<HTMLDivElement>(null);

  const run = async () => {
    if (!appId || pass || running.current) return;
    running.current = true;
    try {
      const outcome = await runCaptcha(appId);
      if ("pass" in outcome) onPass(outcome.pass);
      else if ("error" in outcome) say(outcome.error);
    } catch (e) {
      say(e instanceof Error ? e.message : String(e));
    } finally {
      running.current = false;
    }
  };

  useImperativeHandle(ref, () => ({
    nudge() {
      // Removing the class and forcing a layout restarts the animation.
      const el = wrapper.current;
      if (el) {
        el.classList.remove("shake");
        void el.offsetWidth;
        el.classList.add("shake");
      }
      void run();
    },
  }));

  return (
    <div ref={wrapper} onAnimationEnd={() => wrapper.current?.classList.remove("shake")}>
      <SlotBar appId={appId} passed={!!pass} label={label} onRun={() => void run()} />
    </div>
  );
}

function SlotBar({ appId, passed, label, onRun }: { appId: string | null; passed: boolean; label: string; onRun: () => void }): ReactNode {
  const base = "flex h-11 w-full items-center justify-center gap-2 rounded-xl border text-[13.5px] transition-colors ";
  if (!appId) {
    return (
      <div role="group" aria-label={label} aria-roledescription="安全验证" className={base + "border-dashed border-[var(--line-strong)] text-[var(--ink-3)]"} data-testid="captcha-slot">
        腾讯云验证码 · 等开通
      </div>
    );
  }
  if (passed) {
    return (
      <div role="group" aria-label={label} aria-roledescription="安全验证" className={base + "border-[var(--ok)] text-[var(--ok)]"} data-testid="captcha-slot">
        <CheckIcon size={16} />
        已通过 · 可以获取短信验证码
      </div>
    );
  }
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={label} aria-roledescription="安全验证"
      data-testid="captcha-slot"
      className={base + "cursor-pointer border-[var(--line-strong)] bg-[var(--panel)] text-[var(--ink-2)] hover:border-[var(--accent)]"}
      onClick={onRun}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onRun();
        }
      }}
    >
      <ShieldIcon />
      点击完成验证
    </div>
  );
}
