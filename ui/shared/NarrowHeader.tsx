import type { ReactNode } from "react";

interface HeaderProps {
  title: string;
  sub?: string;
  right?: ReactNode;
}

function HeaderBody({ title, sub, right, color, fade }: HeaderProps & { color: string; fade: number }) {
  return (
    <header
      className="flex items-end justify-between gap-3 px-5 pb-3"
      style={{ paddingTop: "calc(env(safe-area-inset-top, 0px) + 40px)", color, transition: "color 0.8s ease" }}
    >
      <div className="min-w-0">
        <div className="font-display text-[11px] tracking-[0.32em] uppercase" style={{ opacity: fade }}>
          Quillet
        </div>
        <h1 className="font-display text-[26px] leading-tight font-bold">{title}</h1>
        {sub && (
          <div className="font-mono text-[11px] tracking-[0.14em]" style={{ opacity: fade }}>
            {sub}
          </div>
        )}
      </div>
      {right}
    </header>
  );
}

/** Header of a narrow screen drawn on paper. */
export function PaperHeader(props: HeaderProps) {
  return <HeaderBody {...props} color="var(--color-navy)" fade={0.7} />;
}

/** Header of a narrow screen drawn on the live sky; follows "--on-sky". */
export function SkyHeader(props: HeaderProps) {
  return <HeaderBody {...props} color="var(--on-sky)" fade={0.62} />;
}
