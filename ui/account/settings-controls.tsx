// The two controls of the settings screen: the switch and the settings row.
import type { ReactNode } from "react";

export function Switch({ checked, label, onChange }: { checked: boolean; label: string; onChange: (next: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      onClick={() => onChange(!checked)}
      className={"relative h-6 w-10 shrink-0 rounded-full transition-colors " + (checked ? "bg-seal" : "bg-line-strong")}
    >
      <span
        className="absolute top-1 left-1 h-4 w-4 rounded-full bg-white shadow transition-transform"
        style={{ transform: checked ? "translateX(16px)" : "none" }}
      />
    </button>
  );
}

interface RowProps {
  name: string;
  description?: ReactNode;
  danger?: boolean;
  /** A plain line under the description: what this version does not do yet. */
  pending?: string;
  children?: ReactNode;
}

export function SettingsRow({ name, description, danger, pending, children }: RowProps) {
  return (
    <div role="group" aria-label={name} className="flex items-center gap-4 border-t border-line py-3.5 first:border-t-0">
      <div className="min-w-0 flex-1">
        <div className={"text-[14px] " + (danger ? "text-seal" : "text-ink")}>{name}</div>
        {description && <div className="mt-0.5 text-[12px] leading-relaxed text-ink-3">{description}</div>}
        {pending && (
          <div className="mt-1 text-[12px] leading-relaxed text-ink-2" data-testid="not-yet">
            {pending}
          </div>
        )}
      </div>
      {children}
    </div>
  );
}

export function RowButton(props: React.ButtonHTMLAttributes<HTMLButtonElement>) {
  return (
    <button
      type="button"
      className="shrink-0 rounded-full border border-line-strong px-3.5 py-1 text-[12.5px] text-ink-2 hover:border-seal hover:text-ink"
      {...props}
    />
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="mt-8">
      <h3 className="mb-1 text-[12px] tracking-[0.18em] text-ink-3">{title}</h3>
      <div className="rounded-[16px] border border-line bg-panel px-5">{children}</div>
    </section>
  );
}
