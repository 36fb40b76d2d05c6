import { SCREEN_LABELS, type ScreenId } from "./screens";

/** Stands in for a screen that is not built yet, so navigation works end to end. */
export function EmptyPanel({ screen }: { screen: ScreenId }) {
  return (
    <section aria-label={SCREEN_LABELS[screen]} className="px-8 py-10">
      <h2 className="font-display text-[22px] font-semibold text-ink">{SCREEN_LABELS[screen]}</h2>
      <p className="mt-2 text-[13px] text-ink-3">这一页还在路上。</p>
    </section>
  );
}
