import { useState } from "react";
import type { DigestEntry, Fragment } from "../../data/records";
import { useSettings } from "../../data/account-settings";
import { store } from "../../data/store";
import { useSyncStatus } from "../../data/sync-status";
import { useDigestAnswers, type DigestAnswers } from "./answers";
import { consumedCount, moodOf, periodText, sourceCountText } from "./digest-model";
import { EntryResponse } from "./EntryResponse";
import { SourceList } from "./SourceList";
import { Unsubscribe } from "./Unsubscribe";
import { WeatherCover } from "./WeatherCover";

function EntryCard({ entry, answers, onOpen }: { entry: DigestEntry; answers: DigestAnswers; onOpen: (f: Fragment) => void }) {
  const [sourcesOpen, setSourcesOpen] = useState(false);
  return (
    <article className="paper-card px-5 py-4" data-testid="digest-entry">
      <div className="flex items-baseline justify-between gap-3">
        <h3 className="font-display text-[17px] font-semibold text-ink">{entry.title}</h3>
        <button
          type="button"
          aria-expanded={sourcesOpen}
          onClick={() => setSourcesOpen((o) => !o)}
          className="flex-none text-[12px] text-ink-3 hover:text-seal-ink"
        >
          {sourceCountText(entry)} ›
        </button>
      </div>
      {sourcesOpen && <SourceList ids={entry.sourceFragIds ?? []} onOpen={onOpen} />}
      <p className="mt-2 text-[14px] leading-[1.75] text-ink-2">{entry.body}</p>
      <EntryResponse entry={entry} answers={answers} />
    </article>
  );
}

/** The weekly digest: the week's mood as a sky, its entries and how many were answered. */
export function DigestScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  useSyncStatus();
  const answers = useDigestAnswers();
  const digest = store.digest;
  const entries = digest.entries ?? [];
  const mood = moodOf(digest, useSettings().moodCover);
  const period = periodText(digest);
  return (
    <section aria-label="每周回礼" className="mx-auto max-w-[620px] pt-6">
      <WeatherCover v={mood.v} a={mood.a} confidence={mood.confidence} height={300}>
        {period && <div className="text-[11px] tracking-[0.28em] uppercase opacity-80" data-testid="digest-period">{period}</div>}
        <h1 className="wx-title mt-1 font-display text-[34px] font-semibold text-[#FDFBF4]">本周回礼</h1>
        {digest.id && <p className="mt-1 text-[14px]" data-testid="digest-count">你扔进来 {digest.statsSummary?.total ?? 0} 条，我理出了这些东西。</p>}
      </WeatherCover>
      <div className="mt-5 flex flex-col gap-3">
        {entries.map((entry, i) => (
          <EntryCard key={entry.id ?? i} entry={entry} answers={answers} onOpen={onOpen} />
        ))}
      </div>
      <footer className="mt-6 flex flex-wrap items-center gap-3 text-[12px] text-ink-3">
        <span className="rounded-full bg-brand-soft px-2.5 py-0.5 text-seal-ink">✦ AI 生成</span>
        <span>仅供参考 · 每条论断可回溯到碎片</span>
        <span className="ml-auto font-mono" data-testid="digest-answered">
          {consumedCount(entries)}/{entries.length} 已回应
        </span>
        <Unsubscribe />
      </footer>
    </section>
  );
}
