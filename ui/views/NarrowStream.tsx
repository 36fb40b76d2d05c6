import { useMemo } from "react";
import { monthDayText } from "../shared/time-labels";
import { deleteMemo } from "../data/processing";
import { PageEvent } from "../data/protocol";
import type { Fragment } from "../data/records";
import { store } from "../data/store";
import { useSyncStatus } from "../data/sync-status";
import { NarrowCard } from "./NarrowCard";
import { MagnifierIcon } from "../shared/icons";
import { SkyHeader } from "../shared/NarrowHeader";
import { cardSignature } from "./card-model";
import { newestFirst } from "./day-board";
import { dayLabel, dayOfOffset, groupByDay, narrowStreamSubLine, streamFragments } from "./stream-model";
import { useNow } from "../shared/useNow";

export const NARROW_DAY_LIMIT = 14;

/** The narrow stream on the live sky: header, two memos, then up to 14 days of cards. */
export function NarrowStream({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  const { fragments } = useSyncStatus();
  const now = useNow(15_000);
  // Rebuilt for every new list: merges replace records, so a count alone would show stale cards.
  const days = useMemo(() => groupByDay(newestFirst(streamFragments(fragments))).slice(0, NARROW_DAY_LIMIT), [fragments]);
  const memos = store.memos.slice(0, 2);

  return (
    <div className="pb-4" data-testid="narrow-stream">
      <SkyHeader
        title="时间流"
        sub={narrowStreamSubLine(now)}
        right={
          <button type="button" onClick={() => window.dispatchEvent(new Event(PageEvent.search))} className="sky-glass flex items-center gap-1 rounded-full px-3.5 py-1 text-[13px] text-[#1d2a44]">
            <MagnifierIcon size={15} />
            检索
          </button>
        }
      />
      <div className="space-y-2 px-4">
        {memos.map((m) => (
          <div key={m.id} className="sky-glass flex items-center gap-3 overflow-hidden rounded-2xl py-2.5 pr-3 text-[#1d2a44]">
            <span className="h-9 w-1 flex-none rounded-r bg-amber" aria-hidden="true" />
            <div className="min-w-0 flex-1">
              <div className="truncate text-[13.5px] font-bold">{m.what}</div>
              <div className="text-[11px] text-[#55607a]">挂着 · {m.fragmentId ? "来自碎片" : "待跟进"}</div>
            </div>
            <button type="button" onClick={() => void deleteMemo(m.id)} className="rounded-full bg-white/70 px-3 py-0.5 text-[12px]">
              完成
            </button>
          </div>
        ))}
      </div>
      {fragments.length === 0 && (
        <p className="mt-16 px-8 text-center text-[14px] leading-7" style={{ color: "var(--on-sky)" }}>
          还什么都没扔。
          <br />
          点右下角「扔一条」，想起什么记什么。
        </p>
      )}
      {days.map((day) => (
        <section key={day.offset} className="mt-5 px-4" style={{ contentVisibility: "auto", containIntrinsicSize: "auto 480px" }}>
          <h2 className="mb-2 flex items-baseline gap-2.5" style={{ paddingLeft: 74, color: "var(--on-sky)" }}>
            <span className="text-[15px] font-bold">{dayLabel(day.offset)}</span>
            <span className="font-mono text-[11px] opacity-75">{monthDayText(dayOfOffset(day.offset))}</span>
          </h2>
          <div className="sky-glass relative rounded-3xl py-3 pr-3 pl-9">
            <span className="absolute top-4 bottom-4 w-px bg-white/60" style={{ left: 18 }} aria-hidden="true" />
            <div className="flex flex-col gap-[11px]">
              {day.fragments.map((f) => (
                <div key={f.id} className="relative">
                  <span
                    className="absolute h-2 w-2 rounded-full bg-white shadow-[0_0_8px_3px_rgba(255,236,190,.85)]"
                    style={{ left: -22, top: 8 }}
                    aria-hidden="true"
                  />
                  <NarrowCard fragment={f} onOpen={onOpen} signature={cardSignature(f)} />
                </div>
              ))}
            </div>
          </div>
        </section>
      ))}
    </div>
  );
}
