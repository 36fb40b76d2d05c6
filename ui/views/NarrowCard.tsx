import { memo } from "react";
import { clockText } from "../shared/time-labels";
import { plainFromFormatted } from "../shared/render";
import type { Fragment } from "../data/records";
import { HourBand } from "./HourBand";
import { cardActivation } from "./card-activation";
import { categoryChip } from "./card-model";

/** The rounded light card of the narrow layout's lists. */
export const NarrowCard = memo(function NarrowCard({ fragment, onOpen }: { fragment: Fragment; onOpen: (fragment: Fragment) => void; signature?: string }) {
  const chip = categoryChip(fragment);
  const text = fragment.formatted ? plainFromFormatted(fragment.formatted) : fragment.content;
  return (
    <article
      {...cardActivation(fragment, onOpen)}
      className="cursor-pointer overflow-hidden rounded-2xl bg-white/85 text-[#1d2a44] shadow-[0_8px_22px_-14px_rgba(14,30,60,.5)]"
    >
      <HourBand time={fragment.capturedAt}>
        <span className="font-mono text-[10.5px] text-white">{clockText(fragment.capturedAt)}</span>
      </HourBand>
      <div className="px-3.5 pt-2 pb-3">
        <div className="flex items-center gap-1.5">
          {chip && <span className="rounded-full bg-[#1e3a6e]/10 px-2 py-px text-[11px] text-[#1e3a6e]">{chip}</span>}
          {fragment.tags?.slice(0, 2).map((t) => (
            <span key={t} className="text-[10.5px] text-[#55607a]">
              #{t}
            </span>
          ))}
          {fragment.state === "processing" && (
            <span className="ml-auto inline-flex items-center gap-1 text-[10.5px] text-[#8e3527]">
              待整理 <span className="state-dot pending" aria-hidden="true" />
            </span>
          )}
        </div>
        <p className="mt-1.5 line-clamp-3 text-[13.5px] leading-[1.6]">{text}</p>
      </div>
    </article>
  );
});
