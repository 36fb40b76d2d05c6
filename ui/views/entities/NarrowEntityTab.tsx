import { monthDayText } from "../../shared/time-labels";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { NarrowCard } from "../NarrowCard";
import { INITIAL_COLOURS, initialOf, mentionsOf } from "./entity-model";

/** The narrow topics screen's entity tab: the list with coloured initials, and the chosen one's mentions newest first. */
export function NarrowEntityTab(props: { selected: string | null; onSelect: (id: string | null) => void; onOpen: (f: Fragment) => void }) {
  const entity = props.selected ? store.entities.find((e) => e.id === props.selected) : undefined;
  return (
    <>
      <div className="mx-4 mt-3 overflow-hidden rounded-2xl bg-white/85 text-[#1d2a44] shadow-[0_8px_22px_-14px_rgba(14,30,60,.5)]">
        {store.entities.length ? (
          store.entities.map((e, i) => (
            <button
              key={e.id}
              type="button"
              aria-pressed={e.id === props.selected}
              onClick={() => props.onSelect(e.id === props.selected ? null : e.id)}
              className={"flex w-full items-center gap-3 px-3.5 py-2.5 text-left " + (i > 0 ? "border-t border-[#1d2a44]/8" : "")}
            >
              <span
                className="grid h-10 w-10 flex-none place-items-center rounded-xl font-display text-[16px] font-semibold"
                style={{ background: INITIAL_COLOURS[i % INITIAL_COLOURS.length] }}
                data-testid="entity-initial"
              >
                {initialOf(e.displayName)}
              </span>
              <span className="min-w-0 flex-1">
                <span className={"block truncate text-[14.5px] " + (e.id === props.selected ? "font-semibold" : "")}>{e.displayName}</span>
                <span className="block text-[11.5px] text-[#55607a]">
                  提及 {e.mentionCount} 次 · 最近 {monthDayText(e.lastMentionAt)}
                </span>
              </span>
              <span className="font-mono text-[13px] text-[#55607a]">{e.mentionCount}</span>
            </button>
          ))
        ) : (
          <p className="px-4 py-6 text-center text-[13px] leading-[1.8] text-[#55607a]">
            同一件事被提到 3 次以上、跨 2 个不同自然日，
            <br />
            才会在这里长成实体。
          </p>
        )}
      </div>
      {entity && (
        <section className="mx-4 mt-5">
          <h2 className="font-display text-[17px] font-semibold text-navy">{entity.displayName} · 提及时间线</h2>
          <div className="mt-3 space-y-3">
            {mentionsOf(entity.id, store.fragments)
              .reverse()
              .map((f) => (
                <NarrowCard key={f.id} fragment={f} onOpen={props.onOpen} />
              ))}
          </div>
        </section>
      )}
    </>
  );
}
