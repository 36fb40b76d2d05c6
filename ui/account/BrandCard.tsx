const FEATURES: [string, string][] = [
  ["随手一记", "开口说就好，不必组织语言"],
  ["AI 替你收", "碎念自动归拢，长出条理"],
  ["要时唤回", "一句话，找回旧日所记"],
];

function Birds() {
  return (
    <svg viewBox="0 0 160 80" width="150" height="75" fill="none" stroke="currentColor" strokeWidth={1.4} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M18 52c14-16 30-20 46-12 6-14 20-24 40-26-12 8-20 18-22 30 14-2 28 2 40 10-18-2-32 0-44 6-10 6-24 8-38 2-8-4-15-8-22-10z" />
      <path d="M64 40c4 4 10 6 16 5" />
      <path d="M112 22c4-3 8-3 11 0 3-3 7-3 10 0" />
      <path d="M128 38c3-2 6-2 8 0 2-2 5-2 7 0" />
    </svg>
  );
}

/** The product's card beside the sign-in forms. */
export function BrandCard() {
  return (
    <section aria-label="Quillet" className="flex flex-col justify-between rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)]/70 p-8 text-[var(--ink)]" style={{ boxShadow: "var(--shadow)" }}>
      <div>
        <div className="text-[var(--seal)]">
          <Birds />
        </div>
        <h1 className="mt-4 text-[34px] leading-tight font-semibold">
          Quil<em className="text-[var(--seal)]">let</em>
        </h1>
        <p className="mt-2 text-[16px] text-[var(--ink-2)]">把飞过的念头，轻轻接住。</p>
        <ul className="mt-7 space-y-4">
          {FEATURES.map(([title, line]) => (
            <li key={title}>
              <div className="text-[15px] font-semibold">{title}</div>
              <div className="text-[13px] text-[var(--ink-3)]">{line}</div>
            </li>
          ))}
        </ul>
      </div>
      <p className="mt-8 border-t border-[var(--line)] pt-4 text-[12px] text-[var(--ink-3)]">你记下的，只属于你；AI 只负责整理。 —— Quillet</p>
    </section>
  );
}
