import { useState } from "react";
import { motion } from "motion/react";
import type { Fragment, Insight } from "../../data/records";
import { store } from "../../data/store";
import { insightsOn, switchInsights, windowText } from "./insights-model";
import { SourcePills } from "./SourcePills";

// Dismissals stay in this screen, so the text promises nothing about them.
export const NO_INSIGHTS_TEXT = "暂时没有可看的洞察。下个月会换一批新的来看。";

function InsightSwitch({ on, onChange }: { on: boolean; onChange: (on: boolean) => void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label="开启洞察"
      onClick={() => onChange(!on)}
      className={"relative h-[22px] w-[38px] flex-none rounded-full transition-colors " + (on ? "bg-moss" : "bg-line-strong")}
    >
      <motion.span
        className="absolute top-[3px] left-[3px] h-4 w-4 rounded-full bg-cream shadow"
        animate={{ x: on ? 16 : 0 }}
        transition={{ type: "spring", stiffness: 520, damping: 26 }}
      />
    </button>
  );
}

/** Intro shown while insights are off, with the way to switch them on. */
export function InsightsOff({ text, onSwitchOn }: { text: string; onSwitchOn: () => void }) {
  return (
    <div className="rounded-xl border border-dashed border-line-strong px-5 py-5 text-[13.5px] leading-[1.75] text-ink-2" data-testid="insights-off">
      <p className="font-medium text-ink">洞察默认是关着的。</p>
      <p className="mt-1">{text}</p>
      <button type="button" onClick={onSwitchOn} className="mt-3 rounded-full bg-seal px-4 py-1.5 text-[13px] text-cream">
        我知道了，开启
      </button>
    </div>
  );
}

/** Insights that compare the user only with their own past, behind an opt-in switch. */
export function InsightsScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  const [on, setOn] = useState(insightsOn);
  const [shown, setShown] = useState<Insight[]>(() => store.insights.slice());
  const change = (next: boolean) => {
    setOn(next);
    switchInsights(next).then(
      (items) => setShown(items.slice()),
      () => {},
    );
  };
  return (
    <section aria-label="洞察" className="mx-auto max-w-[640px] px-8 py-9">
      <header className="flex items-start justify-between gap-6">
        <div>
          <h2 className="font-display text-[26px] font-semibold text-ink">洞察</h2>
          <p className="mt-2 text-[13px] leading-[1.7] text-ink-3">
            只和你自己的过去比，不做任何关于「你是什么样的人」的判断。每条结论都能点回它依据的碎片。
          </p>
        </div>
        <InsightSwitch on={on} onChange={change} />
      </header>
      <div className="mt-7">
        {on ? (
          <>
            <div className="flex flex-col gap-3">
              {shown.map((insight) => (
                <article key={insight.id} className="paper-card px-5 py-4" data-testid="insight">
                  <p className="text-[14.5px] leading-[1.75] text-ink">{insight.body}</p>
                  <SourcePills ids={insight.sourceFragIds ?? []} max={16} onOpen={onOpen} />
                  <div className="mt-3 flex items-center gap-2 text-[11.5px] text-ink-3">
                    <span className="font-mono">比较窗口：{windowText(insight.compareWindow)}</span>
                    <span className="rounded-full border border-line px-2 py-px">非诊断</span>
                    <button
                      type="button"
                      onClick={() => setShown((list) => list.filter((x) => x !== insight))}
                      className="ml-auto underline-offset-2 hover:text-seal-ink hover:underline"
                    >
                      不准确
                    </button>
                  </div>
                </article>
              ))}
              {shown.length === 0 && <p className="text-[13px] text-ink-3">{NO_INSIGHTS_TEXT}</p>}
            </div>
            <p className="mt-6 text-[12px] text-ink-3">✦ 以上由 AI 生成，仅基于你自己的记录，不构成任何诊断建议。</p>
          </>
        ) : (
          <InsightsOff
            text="打开之后，系统才会开始读你纵向的记录并生成这类比较。它永远不会评判你，产出也永远不是诊断。你随时可以关，关了就不再生成。"
            onSwitchOn={() => change(true)}
          />
        )}
      </div>
    </section>
  );
}
