import { useState } from "react";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { NarrowCard } from "../NarrowCard";
import { PaperHeader } from "../../shared/NarrowHeader";
import { NarrowEntityTab } from "../entities/NarrowEntityTab";
import { fragmentsInCategory, shownName } from "./topic-model";

type Mode = "class" | "entity";

function StackIcon() {
  return (
    <span className="relative block h-8 w-8 flex-none" aria-hidden="true">
      <span className="absolute inset-x-1 top-0 h-5 rounded-md border border-[#1e3a6e]/25 bg-white" />
      <span className="absolute inset-x-0.5 top-1.5 h-5 rounded-md border border-[#1e3a6e]/30 bg-white" />
      <span className="absolute inset-x-0 top-3 h-5 rounded-md border border-[#1e3a6e]/40 bg-[#eef2f8]" />
    </span>
  );
}

function ClassMode({ selected, onSelect, onOpen }: { selected: string | null; onSelect: (name: string | null) => void; onOpen: (f: Fragment) => void }) {
  const topics = store.topics.slice().sort((a, b) => b.memberCount - a.memberCount);
  return (
    <>
      <div className="mx-4 mt-3 overflow-hidden rounded-2xl bg-white/85 text-[#1d2a44] shadow-[0_8px_22px_-14px_rgba(14,30,60,.5)]">
        {topics.length ? (
          topics.map((t, i) => {
            const name = shownName(t);
            return (
              <button
                key={t.id}
                type="button"
                aria-pressed={name === selected}
                onClick={() => onSelect(name === selected ? null : name)}
                className={"flex w-full items-center gap-3 px-3.5 py-2.5 text-left " + (i > 0 ? "border-t border-[#1d2a44]/8" : "")}
              >
                <StackIcon />
                <span className="min-w-0 flex-1">
                  <span className={"block truncate text-[14.5px] " + (name === selected ? "font-semibold" : "")}>{name}</span>
                  <span className="block truncate text-[11.5px] text-[#55607a]">{(t.namingBasis ?? []).slice(0, 3).join(" · ")}</span>
                </span>
                <span className="font-mono text-[13px] text-[#55607a]">{t.memberCount}</span>
              </button>
            );
          })
        ) : (
          <p className="px-4 py-6 text-center text-[13px] text-[#55607a]">类别会随着记录自己长出来。</p>
        )}
      </div>
      {selected !== null && <ClassSection name={selected} onOpen={onOpen} />}
    </>
  );
}

function ClassSection({ name, onOpen }: { name: string; onOpen: (f: Fragment) => void }) {
  const members = fragmentsInCategory(store.fragments, name);
  return (
    <section className="mx-4 mt-5">
      <h2 className="font-display text-[17px] font-semibold text-navy">{name}</h2>
      {members.length ? (
        <div className="mt-3 space-y-3">
          {members.map((f) => (
            <NarrowCard key={f.id} fragment={f} onOpen={onOpen} />
          ))}
        </div>
      ) : (
        <p className="mt-3 text-[13px] text-navy-2">这个类下还没有碎片。</p>
      )}
    </section>
  );
}

/** The narrow topics tab: topics by class, or the entities. */
export function NarrowTopicsScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  const [mode, setMode] = useState<Mode>("class");
  const [selected, setSelected] = useState<string | null>(null);
  const chip = (m: Mode) =>
    "rounded-full px-4 py-1 text-[13px] " + (mode === m ? "bg-seal text-cream" : "border border-[#1e3a6e]/20 text-[#2d3d5c]");
  const switchTo = (m: Mode) => {
    setMode(m);
    setSelected(null);
  };
  return (
    <section aria-label="主题" data-testid="narrow-topics">
      <PaperHeader title="主题" sub={`按类聚合 · ${store.topics.length} 个`} />
      <div className="flex gap-2 px-5" role="tablist">
        <button type="button" role="tab" aria-selected={mode === "class"} className={chip("class")} onClick={() => switchTo("class")}>
          类
        </button>
        <button type="button" role="tab" aria-selected={mode === "entity"} className={chip("entity")} onClick={() => switchTo("entity")}>
          实体
        </button>
      </div>
      {mode === "class" ? (
        <ClassMode selected={selected} onSelect={setSelected} onOpen={onOpen} />
      ) : (
        <NarrowEntityTab selected={selected} onSelect={setSelected} onOpen={onOpen} />
      )}
    </section>
  );
}
