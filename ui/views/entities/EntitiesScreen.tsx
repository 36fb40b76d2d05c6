import { useReducer, useState } from "react";
import { clockText } from "../../shared/time-labels";
import type { Entity, EntityHistory, Fragment } from "../../data/records";
import { answerEntityMerge } from "../../data/service";
import { store } from "../../data/store";
import { useSyncStatus } from "../../data/sync-status";
import { fullRefresh } from "../../data/sync";
import { SourceLink } from "../../shared/SourceLink";
import { fragmentText, kindLabel, mentionsOf, mergeQuestions, questionKey, timelineStamp, type MergeQuestion } from "./entity-model";

function EntityList({ selected, onSelect }: { selected: string; onSelect: (id: string) => void }) {
  return (
    <ul className="mt-6 space-y-1" aria-label="实体列表">
      {store.entities.map((e) => {
        const current = e.id === selected;
        return (
          <li key={e.id}>
            <button
              type="button"
              aria-current={current ? "true" : undefined}
              onClick={() => onSelect(e.id)}
              className={"w-full rounded-lg px-3 py-2 text-left " + (current ? "bg-brand-soft" : "hover:bg-brand-soft/60")}
            >
              <div className={"text-[14px] " + (current ? "font-medium text-seal-ink" : "text-ink")}>{e.displayName}</div>
              <div className="mt-0.5 text-[11.5px] text-ink-3">
                {kindLabel(e.type)} {e.mentionCount} 次提及
              </div>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function MergeQuestions(props: { questions: readonly MergeQuestion[]; onAnswer: (q: MergeQuestion, same: boolean) => void; error: string }) {
  if (!props.questions.length && !props.error) return null;
  return (
    <section className="mt-6" aria-label="待你裁决">
      <div className="text-[12px] tracking-[0.12em] text-ink-3">待你裁决</div>
      {props.error && (
        <p role="alert" className="mt-2 text-[12px] text-err">
          {props.error}
        </p>
      )}
      {props.questions.map((q) => (
        <div key={questionKey(q)} className="mt-2 rounded-xl border border-amber/30 bg-amber-soft px-3 py-2.5 text-[13px]" data-testid="merge-question">
          <div className="text-ink">「{q.name}」是同一个人/事吗？</div>
          <div className="mt-1 text-[11.5px] text-ink-3">涉及 {q.fragCount} 条碎片 · 证据不强，系统没有自作主张</div>
          <div className="mt-2 flex gap-2">
            <button type="button" onClick={() => props.onAnswer(q, true)} className="rounded-full bg-seal px-3 py-0.5 text-[12px] text-cream">
              是，合并
            </button>
            <button type="button" onClick={() => props.onAnswer(q, false)} className="rounded-full border border-line px-3 py-0.5 text-[12px] text-ink-2">
              不是
            </button>
          </div>
        </div>
      ))}
    </section>
  );
}

function History({ history, onOpen }: { history: EntityHistory; onOpen: (f: Fragment) => void }) {
  return (
    <>
      {(history.gaps ?? []).map((g, i) => (
        <div key={i} className="mt-4 rounded-xl border border-dashed border-line-strong px-4 py-3 text-[13px]" data-testid="entity-gap">
          <div className="text-ink">
            {g.start} 到 {g.end}，没有关于它的记录。
          </div>
          <div className="mt-1 text-[12px] text-ink-3">同期你记了别的 {g.userTotalRecords} 条——是放下了还是那阵没在记，只有你知道。</div>
        </div>
      ))}
      <div className="mt-8 text-[12px] tracking-[0.12em] text-ink-3">阶段叙事 · 每句都有出处</div>
      {(history.phases ?? []).map((p, i) => (
        <article key={i} className="paper-card mt-3 px-5 py-4" data-testid="entity-phase">
          <div className="flex items-baseline gap-3">
            <h4 className="font-display text-[15px] font-semibold text-ink">{p.title}</h4>
            <span className="font-mono text-[11px] text-ink-3">
              {p.start} – {p.end}
            </span>
          </div>
          {(p.overviewSentences ?? []).map((s, j) => (
            <p key={j} className="mt-2 text-[13.5px] leading-[1.75] text-ink">
              {s.text}
              {(s.sourceFragIds ?? [])
                .map((id) => store.fragmentById(id))
                .filter((f): f is Fragment => !!f)
                .map((f) => (
                  <SourceLink key={f.id} fragment={f} label={f.content} onOpen={onOpen} />
                ))}
            </p>
          ))}
        </article>
      ))}
      <div className="mt-6 flex items-center gap-2 text-[11.5px] text-ink-3" data-testid="entity-footer">
        <span className="rounded-full bg-brand-soft px-2 py-px text-seal-ink">✦ AI 生成 · 仅供参考</span>
        <span>
          生成于 {clockText(history.generatedAt)} · 模型 {history.modelVersion}
        </span>
        <span className="ml-auto">重算条件：{history.nextRefreshWhen}</span>
      </div>
    </>
  );
}

function EntityDetail({ entity, onOpen }: { entity: Entity; onOpen: (f: Fragment) => void }) {
  const history = store.entityHistories.get(entity.id);
  const timeline = mentionsOf(entity.id, store.fragments);
  return (
    <div data-testid="entity-detail">
      <h3 className="font-display text-[24px] font-semibold text-ink">{entity.displayName}</h3>
      <div className="mt-1 text-[12.5px] text-ink-3">
        {kindLabel(entity.type)} · {entity.mentionCount} 次提及
      </div>
      {entity.aliases?.length > 0 && <div className="mt-1 text-[12.5px] text-ink-2">也叫：{entity.aliases.join("、")}</div>}
      <div className="mt-6 text-[12px] tracking-[0.12em] text-ink-3">时序骨架 · 纯事实</div>
      <ol className="mt-2 space-y-1.5" data-testid="entity-timeline">
        {timeline.map((f) => (
          <li key={f.id} className="flex gap-3 text-[13px]">
            <span className="flex-none font-mono text-[11.5px] text-ink-3">{timelineStamp(f.capturedAt, clockText(f.capturedAt))}</span>
            <span className="min-w-0 text-ink">{fragmentText(f)}</span>
          </li>
        ))}
      </ol>
      {history && <History history={history} onOpen={onOpen} />}
    </div>
  );
}

/** The wide entities screen: the list with the open merge questions, and the chosen entity's timeline and history. */
export function EntitiesScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  useSyncStatus();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [selected, setSelected] = useState(() => store.entities[0]?.id ?? "");
  // Answered in this visit: hidden while the answer travels; the service stops listing them.
  const [answered, setAnswered] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState("");

  const questions = mergeQuestions(store.entities).filter((q) => !answered.has(questionKey(q)));
  // Entities that arrive while nothing was ever chosen select the first, as on opening.
  const entity = store.entities.find((e) => e.id === (selected || store.entities[0]?.id));

  const answer = async (q: MergeQuestion, same: boolean) => {
    const key = questionKey(q);
    setError("");
    setAnswered((s) => new Set(s).add(key));
    try {
      await answerEntityMerge(q.entityId, q.name, same);
    } catch (failure) {
      setAnswered((s) => {
        const next = new Set(s);
        next.delete(key);
        return next;
      });
      setError(failure instanceof Error ? failure.message : String(failure));
      return;
    }
    await fullRefresh();
    redraw();
  };

  return (
    <section aria-label="实体" className="flex gap-8 px-8 py-9">
      <div className="w-[240px] flex-none">
        <h2 className="font-display text-[26px] font-semibold text-ink">实体</h2>
        <p className="mt-1.5 text-[13px] text-ink-3">同一个人、同一件事，隔多久记一次都能认出来。</p>
        <EntityList selected={entity?.id ?? ""} onSelect={setSelected} />
        <MergeQuestions questions={questions} onAnswer={(q, same) => void answer(q, same)} error={error} />
      </div>
      <div className="min-w-0 flex-1">
        {entity ? (
          <EntityDetail entity={entity} onOpen={onOpen} />
        ) : (
          <div className="mt-24 text-center">
            <p className="font-display text-[17px] text-ink">实体在积累中。</p>
            <p className="mt-2 text-[13px] text-ink-3">同一件事被提及的次数足够多，会自动出现在这里。</p>
          </div>
        )}
      </div>
    </section>
  );
}
