// The pieces of the wide topics screen below the title row.

import { relativeTime } from "../../shared/time-labels";
import type { Fragment, Memo, Topic, TopicBrief } from "../../data/records";
import { CompactCard } from "../CompactCard";
import { SourceLink } from "../../shared/SourceLink";
import { isMemoDue } from "../stream-model";
import { STAGES, type Growth } from "./growth";
import { eventRows, shownName } from "./topic-model";

export function GrowthBar({ growth }: { growth: Growth }) {
  return (
    <div className="mt-4 flex items-center gap-3" data-testid="growth">
      <div className="flex w-[220px] flex-none gap-1" aria-hidden="true">
        {STAGES.map((s, i) => {
          const fill = i < growth.stage ? 100 : i === growth.stage ? Math.round(growth.progress * 100) : 0;
          return (
            <span key={s.name} className="h-1.5 flex-1 overflow-hidden rounded-full bg-line">
              <span className="block h-full bg-seal" style={{ width: fill + "%" }} data-fill={fill} />
            </span>
          );
        })}
      </div>
      <span className="font-display text-[14px] font-semibold text-seal-ink">{growth.name}</span>
      <span className="text-[12px] text-ink-3">{growth.hint}</span>
    </div>
  );
}

export function MergePanel(props: {
  topic: Topic;
  count: number;
  others: readonly Topic[];
  target: string;
  onTarget: (id: string) => void;
  onMerge: () => void;
  onClose: () => void;
}) {
  const { topic, count, others, target } = props;
  return (
    <div className="mt-4 rounded-xl border border-line bg-panel px-4 py-3 text-[13px]" data-testid="merge-panel">
      <div className="text-ink">
        把「{shownName(topic)}」的 {count} 条并入：
      </div>
      <div className="mt-2 flex items-center gap-2">
        <select
          aria-label="并入的主题"
          value={target}
          onChange={(e) => props.onTarget(e.target.value)}
          className="rounded-lg border border-line bg-panel px-2 py-1 text-[13px]"
        >
          <option value="">选一个主题…</option>
          {others.map((t) => (
            <option key={t.id} value={t.id}>
              {shownName(t)}
            </option>
          ))}
        </select>
        <button type="button" disabled={!target} onClick={props.onMerge} className="rounded-full bg-seal px-3 py-0.5 text-cream disabled:opacity-40">
          并入
        </button>
        <button type="button" onClick={props.onClose} className="text-ink-3 underline-offset-2 hover:underline">
          不并了
        </button>
      </div>
      <p className="mt-2 text-[11.5px] text-ink-3">合并是组织动作，不进 AI 学习；随时可在主题事件里撤销。</p>
    </div>
  );
}

export function TopicMemos({ memos, onDone }: { memos: readonly Memo[]; onDone: (memo: Memo) => void }) {
  if (!memos.length) return null;
  return (
    <section className="mt-5" aria-label="挂着的事">
      <div className="text-[13px] text-ink-2">这个主题还挂着 {memos.length} 件事</div>
      <ul className="mt-2 space-y-1.5">
        {memos.map((m) => {
          const due = isMemoDue(m);
          return (
            <li key={m.id} className="flex items-center gap-2.5 rounded-xl border border-line px-3.5 py-2 text-[13px]" data-testid="topic-memo">
              <span className={"h-2 w-2 flex-none rounded-full " + (due ? "bg-seal" : "bg-line-strong")} aria-hidden="true" />
              {m.at && <span className="font-mono text-[11px] text-ink-3">{m.at}</span>}
              <span className="min-w-0 flex-1 truncate">
                {m.what}
                {due && <span className="text-seal-ink"> · 今天</span>}
              </span>
              <button type="button" onClick={() => onDone(m)} className="rounded-full border border-line px-2.5 text-[12px] text-ink-2 hover:border-seal">
                完成
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function sourcesOf(ids: readonly string[], byId: (id: string) => Fragment | undefined): Fragment[] {
  return ids.map(byId).filter((f): f is Fragment => !!f);
}

/** The glass box of a brief: the badge, the heading and the numbered sentences with their sources. */
export function BriefBox(props: {
  brief: TopicBrief;
  label: string;
  count: number;
  byId: (id: string) => Fragment | undefined;
  onOpen: (f: Fragment) => void;
}) {
  const { brief, byId, onOpen } = props;
  return (
    <div className="liquid-glass mt-4 px-5 py-4" data-testid="brief">
      <div className="flex items-center gap-2 text-[12px]">
        <span className="rounded-full bg-brand-soft px-2 py-px text-seal-ink">✦ AI 生成 · 仅供参考</span>
        <span className="text-ink-3">
          {props.label} {props.count} 条 · 每句可回溯源
        </span>
      </div>
      <ol className="mt-3">
        {brief.sentences.map((s, i) => (
          // Every sentence at full strength; only the rule between them is faint.
          <li key={i} className={"flex gap-3 py-2 text-[14px] leading-[1.75] text-ink " + (i > 0 ? "border-t border-line/40" : "")}>
            <span className="flex-none font-mono text-[11px] leading-[2.3] text-ink-3">{String(i + 1).padStart(2, "0")}</span>
            <span className="min-w-0">
              {s.text}
              {sourcesOf(s.fragIds ?? [], byId).map((f) => (
                <SourceLink key={f.id} fragment={f} label={f.title || f.content} onOpen={onOpen} />
              ))}
            </span>
          </li>
        ))}
      </ol>
    </div>
  );
}

export function GroupChips(props: {
  brief: TopicBrief;
  total: number;
  chosen: string | null;
  onChoose: (name: string | null) => void;
}) {
  const groups = props.brief.groups ?? [];
  if (groups.length < 2) return null;
  const chip = (active: boolean) =>
    "rounded-full border px-3 py-0.5 text-[12px] " + (active ? "border-seal bg-seal text-cream" : "border-line text-ink-2 hover:border-line-strong");
  return (
    <div className="mt-4 flex flex-wrap items-center gap-1.5" data-testid="brief-groups">
      <button type="button" className={chip(props.chosen === null)} onClick={() => props.onChoose(null)}>
        全部 {props.total}
      </button>
      {groups.map((g) => (
        <button
          key={g.name}
          type="button"
          aria-pressed={props.chosen === g.name}
          className={chip(props.chosen === g.name)}
          onClick={() => props.onChoose(props.chosen === g.name ? null : g.name)}
        >
          {g.name} {g.fragIds?.length ?? 0}
        </button>
      ))}
      <span className="ml-1 text-[11.5px] text-ink-3">{props.brief.groupsSource === "ai" ? "按事分组" : "按主角分组"}</span>
    </div>
  );
}

export function WeekCards({ fragments, empty, onOpen }: { fragments: readonly Fragment[]; empty: string; onOpen: (f: Fragment) => void }) {
  if (!fragments.length) return <p className="mt-4 text-[13px] text-ink-3">{empty}</p>;
  return (
    <div className="mt-4 grid gap-3" data-testid="week-cards">
      {fragments.map((f) => (
        <CompactCard key={f.id} fragment={f} onOpen={onOpen} />
      ))}
    </div>
  );
}

export function EventList({ topic, onUndo }: { topic: Topic; onUndo: (index: number) => void }) {
  const rows = eventRows(topic);
  if (!rows.length) return null;
  return (
    <section className="mt-8" aria-label="主题事件">
      <h3 className="font-display text-[15px] font-semibold text-ink">主题事件</h3>
      <ul className="mt-2 divide-y divide-line/60 text-[13px]">
        {rows.map((r) => (
          <li key={r.index} className="flex items-center gap-3 py-2" data-testid="topic-event">
            <span className="w-10 flex-none text-seal-ink">{r.label}</span>
            <span className="min-w-0 flex-1 truncate text-ink">{r.detail}</span>
            <span className="font-mono text-[11px] text-ink-3">{relativeTime(r.event.at)}</span>
            {r.event.undoable && (
              <button type="button" onClick={() => onUndo(r.index)} className="rounded-full border border-line px-2.5 text-[12px] text-ink-2 hover:border-seal">
                撤销
              </button>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
