import { useCallback, useEffect, useReducer, useState } from "react";
import { relativeTime, weekKey } from "../../shared/time-labels";
import { deleteMemo } from "../../data/processing";
import type { Fragment, Memo, Topic } from "../../data/records";
import { mergeTopic, renameTopic, undoTopicEvent } from "../../data/service";
import { store } from "../../data/store";
import { useSyncStatus } from "../../data/sync-status";
import { fullRefresh } from "../../data/sync";
import { copyText } from "../../shared/clipboard";
import { useTimedText } from "../../shared/useTimedText";
import { exportMarkdown } from "./export";
import { growthOf, topicSize } from "./growth";
import { BriefBox, EventList, GrowthBar, GroupChips, MergePanel, TopicMemos, WeekCards } from "./topic-parts";
import {
  briefLoading,
  fragmentsInCategory,
  openMemosOf,
  selectableWeeks,
  shownBrief,
  shownName,
  stepWeek,
  weekFragments,
  weekLabel,
} from "./topic-model";
import { usePastBrief } from "./usePastBrief";

export const NOTICE_MS = 2600;
export const RENAME_MAX = 12;

const LEAD = "系统自动归类，你不维护任何东西。改名随你——改过之后系统永远不会覆盖。";

/** Arrow keys step through the weeks, except while the user is typing or choosing. */
function typingIn(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable);
}

/** Arrows pressed while a sheet or palette shows are that overlay's, not the weeks'. Closed ones stay mounted, hidden. */
function overlayShown(): boolean {
  return [...document.querySelectorAll("[role=dialog]")].some((d) => d.getClientRects().length > 0);
}

const byId = (id: string) => store.fragmentById(id);

function TopicChips({ selected, onSelect }: { selected: string; onSelect: (id: string) => void }) {
  return (
    <div className="mt-5 flex flex-wrap gap-2" data-testid="topic-chips">
      {store.topics.map((t) => {
        const current = t.id === selected;
        return (
          <button
            key={t.id}
            type="button"
            aria-pressed={current}
            onClick={() => onSelect(t.id)}
            className={
              "rounded-full border px-3 py-1 text-[13px] " +
              (current ? "border-seal bg-seal text-cream" : "border-line text-ink-2 hover:border-line-strong")
            }
          >
            {shownName(t)} <span className="font-mono text-[11px] opacity-80">{t.memberCount}</span>{" "}
            <span className="text-[11px] opacity-80">{growthOf(topicSize(t)).name}</span>
          </button>
        );
      })}
    </div>
  );
}

function RenameEditor({ initial, onRename, onCancel }: { initial: string; onRename: (name: string) => void; onCancel: () => void }) {
  const [text, setText] = useState(initial);
  return (
    <div className="mt-6 flex items-center gap-2">
      <input
        autoFocus
        aria-label="新的主题名"
        maxLength={RENAME_MAX}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.nativeEvent.isComposing) return;
          if (e.key === "Enter") onRename(text);
          if (e.key === "Escape") onCancel();
        }}
        className="w-[240px] rounded-lg border border-line bg-panel px-3 py-1.5 font-display text-[20px] text-ink outline-none focus:border-seal"
      />
      <button type="button" onClick={() => onRename(text)} className="rounded-full bg-seal px-3 py-0.5 text-[13px] text-cream">
        改名
      </button>
      <button type="button" onClick={onCancel} className="rounded-full border border-line px-3 py-0.5 text-[13px] text-ink-2">
        取消
      </button>
    </div>
  );
}

interface Selection {
  topicId: string;
  week: string | null;
  group: string | null;
}

/** The wide topics screen: one topic at a time, its growth, weeks, brief, memos and history. */
export function TopicsScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  // Redraws on every broadcast, so a sync that brings new topics shows while the screen stays open.
  useSyncStatus();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [sel, setSel] = useState<Selection>(() => ({ topicId: store.topics[0]?.id ?? "", week: null, group: null }));
  const [renaming, setRenaming] = useState(false);
  const [merging, setMerging] = useState<{ target: string } | null>(null);
  const [notice, say] = useTimedText(NOTICE_MS);

  // Topics that arrive while nothing was ever chosen select the first, as on opening.
  const topic: Topic | undefined = store.topics.find((t) => t.id === (sel.topicId || store.topics[0]?.id));
  const now = new Date();
  const currentWeek = weekKey(now);
  const week = sel.week ?? currentWeek;
  const [past, forgetPast] = usePastBrief(topic ? topic.id : null, week, currentWeek);

  const all = topic ? fragmentsInCategory(store.fragments, topic.name) : [];
  const weeks = selectableWeeks(all, currentWeek);
  const inWeek = weekFragments(all, week);

  const move = useCallback(
    (step: -1 | 1, clearGroup: boolean) => {
      const next = stepWeek(weeks, week, step);
      if (next !== null) setSel((s) => ({ ...s, week: next, group: clearGroup ? null : s.group }));
    },
    [weeks, week],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.isComposing || e.altKey || e.ctrlKey || e.metaKey || typingIn(e.target) || overlayShown()) return;
      if (e.key === "ArrowLeft") move(1, false);
      else if (e.key === "ArrowRight") move(-1, false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [move]);

  /** Runs a topic change, then the full refresh, and redraws with the service's answer. */
  const change = async (request: () => Promise<unknown>, after?: () => void) => {
    try {
      await request();
    } catch (error) {
      say(error instanceof Error ? error.message : String(error));
      return;
    }
    after?.();
    await fullRefresh();
    redraw();
  };

  const choose = (id: string) => {
    setSel({ topicId: id, week: null, group: null });
    setRenaming(false);
    setMerging(null);
    forgetPast();
  };

  if (!topic) {
    return (
      <section aria-label="主题" className="mx-auto max-w-[880px] px-8 py-9">
        <Heading />
        {store.topics.length > 0 && <TopicChips selected={sel.topicId} onSelect={choose} />}
        <div className="mt-16 text-center">
          <p className="font-display text-[17px] text-ink">主题在积累中。</p>
          <p className="mt-2 text-[13px] text-ink-3">记下的内容有了类别，主题会自动出现在这里。</p>
        </div>
      </section>
    );
  }

  const name = shownName(topic);
  const growth = growthOf(topicSize(topic));
  const label = weekLabel(week, currentWeek, inWeek);
  const brief = shownBrief(topic, week, currentWeek, past);
  const loading = briefLoading(week, currentWeek, past);
  const memos = openMemosOf(topic, store.memos, store.fragments);
  const group = sel.group !== null ? brief?.groups?.find((g) => g.name === sel.group) : undefined;
  const cards = group ? inWeek.filter((f) => group.fragIds?.includes(f.id)) : inWeek;

  const finishMemo = (memo: Memo) => {
    const at = store.memos.findIndex((m) => m.id === memo.id);
    if (at >= 0) store.memos.splice(at, 1);
    redraw();
    void deleteMemo(memo.id);
  };

  const rename = (text: string) => {
    const next = text.trim();
    if (!next) return;
    void change(() => renameTopic(topic.id, next), () => setRenaming(false));
  };

  const merge = () => {
    const target = merging?.target;
    if (!target) return;
    void change(
      () => mergeTopic(topic.id, target),
      () => {
        setMerging(null);
        setSel({ topicId: target, week: sel.week, group: null });
      },
    );
  };

  const exportTopic = async () => {
    const text = exportMarkdown({ name, brief, fragments: all, byId, today: new Date() });
    say((await copyText(text)) ? "文稿已复制，粘贴即用" : "复制失败，请重试");
  };

  let briefArea;
  if (!inWeek.length) briefArea = <p className="mt-4 text-[13px] text-ink-3">这周这摊事没动静。</p>;
  else if (loading) briefArea = <p className="mt-4 text-[13px] text-ink-3">那一周的简报正在生成，稍等片刻再看。</p>;
  else if (brief?.sentences?.length) briefArea = <BriefBox brief={brief} label={label} count={inWeek.length} byId={byId} onOpen={onOpen} />;
  else
    briefArea = (
      <p className="mt-4 text-[13px] text-ink-3">
        {inWeek.length < 3 ? `这周攒了 ${inWeek.length} 条，满 3 条就会长出这周的简报。` : `${label}的简报还没生成，稍等片刻再看。`}
      </p>
    );

  const older = stepWeek(weeks, week, 1);
  const newer = stepWeek(weeks, week, -1);
  const navButton = "rounded-full border border-line px-3 py-0.5 text-[12.5px] text-ink-2 hover:border-line-strong disabled:opacity-35";

  return (
    <section aria-label="主题" className="mx-auto max-w-[880px] px-8 py-9">
      <Heading />
      <TopicChips selected={topic.id} onSelect={choose} />

      {renaming ? (
        <RenameEditor initial={name} onRename={rename} onCancel={() => setRenaming(false)} />
      ) : (
        <div className="mt-6 flex flex-wrap items-end gap-3">
          <h3 className="font-display text-[24px] font-semibold text-ink" data-testid="topic-title">
            {name}
          </h3>
          {topic.nameUserEdited && <span className="mb-1 rounded-full bg-brand-soft px-2 py-px text-[11px] text-seal-ink">你改的名</span>}
          <span className="mb-1 text-[12.5px] text-ink-3">
            {all.length} 条碎片 · 最近活跃 {relativeTime(topic.lastActiveAt)}
          </span>
          <span className="flex-1" />
          <button type="button" onClick={() => setRenaming(true)} className="mb-0.5 text-[13px] text-ink-2 hover:text-seal-ink">
            改名
          </button>
          <button type="button" onClick={() => setMerging(merging ? null : { target: "" })} className="mb-0.5 text-[13px] text-ink-2 hover:text-seal-ink">
            并入…
          </button>
          <button type="button" onClick={() => void exportTopic()} className="rounded-full border border-line px-3 py-0.5 text-[13px] text-ink hover:border-seal">
            导出文稿
          </button>
        </div>
      )}
      {notice && (
        <div role="status" className="mt-2 text-[12.5px] text-seal-ink" data-testid="topic-notice">
          {notice}
        </div>
      )}

      <GrowthBar growth={growth} />

      {merging && (
        <MergePanel
          topic={topic}
          count={all.length}
          others={store.topics.filter((t) => t.id !== topic.id)}
          target={merging.target}
          onTarget={(target) => setMerging({ target })}
          onMerge={merge}
          onClose={() => setMerging(null)}
        />
      )}

      <TopicMemos memos={memos} onDone={finishMemo} />

      <div className="mt-6 flex items-center gap-2" data-testid="week-nav">
        <button type="button" disabled={older === null} onClick={() => move(1, true)} className={navButton}>
          上一周
        </button>
        <span className="min-w-[92px] text-center font-mono text-[12.5px] text-ink" data-testid="week-label">
          {label}
        </span>
        <button type="button" disabled={newer === null} onClick={() => move(-1, true)} className={navButton}>
          下一周
        </button>
        <span className="ml-2 text-[11.5px] text-ink-3">← → 切换</span>
      </div>

      {briefArea}
      {brief && <GroupChips brief={brief} total={inWeek.length} chosen={sel.group} onChoose={(g) => setSel((s) => ({ ...s, group: g }))} />}
      {/* An empty week is already said once, above. */}
      {inWeek.length > 0 && (
        <WeekCards fragments={cards} onOpen={onOpen} empty={sel.group !== null ? "这组暂时是空的。" : "这个主题还没有成员碎片。"} />
      )}

      <EventList topic={topic} onUndo={(index) => void change(() => undoTopicEvent(topic.id, index))} />
    </section>
  );
}

function Heading() {
  return (
    <>
      <h2 className="font-display text-[26px] font-semibold text-ink">主题</h2>
      <p className="mt-1.5 text-[13px] text-ink-3">{LEAD}</p>
    </>
  );
}
