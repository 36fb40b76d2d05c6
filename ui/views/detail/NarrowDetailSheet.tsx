import { useState } from "react";
import { AnimatePresence, motion } from "motion/react";
import { clockText } from "../../shared/time-labels";
import { renderFormatted } from "../../shared/render";
import { isPlaceholderId, type Fragment } from "../../data/records";
import { sheetKey, useLiveFragment } from "../../shared/open-fragment";
import { CrossIcon } from "../../shared/icons";
import { HourBand } from "../HourBand";
import { showNarrowToast } from "../../shared/NarrowToast";
import { useReducedMotion } from "../../shared/useNow";
import { narrowProcessingRows, narrowTitle, narrowTopLine, narrowUnderstanding, promptedCategory } from "./detail-model";
import { hangUp, sendCorrection } from "./sheet-actions";

/** The narrow layout's full-window sheet: read, hang up, correct the category. */
export function NarrowDetailSheet({ fragment, onClose }: { fragment: Fragment | null | undefined; onClose: () => void }) {
  const reduced = useReducedMotion();
  return (
    <AnimatePresence>
      {fragment && (
        <motion.div key="dim" className="fixed inset-0 z-40 bg-[rgba(6,10,22,.32)]" onClick={onClose} initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} />
      )}
      {fragment && (
        <motion.div
          key={sheetKey(fragment)}
          initial={reduced ? { opacity: 0 } : { y: "100%" }}
          animate={reduced ? { opacity: 1 } : { y: 0 }}
          exit={reduced ? { opacity: 0 } : { y: "100%" }}
          transition={{ duration: 0.36, ease: [0.2, 0, 0, 1] }}
          className="fixed inset-0 z-50"
        >
          <NarrowBody key={sheetKey(fragment)} fragment={fragment} onClose={onClose} />
        </motion.div>
      )}
    </AnimatePresence>
  );
}

function NarrowBody({ fragment: opened, onClose }: { fragment: Fragment; onClose: () => void }) {
  const fragment = useLiveFragment(opened);
  const [raw, setRaw] = useState(false);
  const [hung, setHung] = useState(false);

  const correct = () => {
    const c = promptedCategory(fragment, window.prompt("改成哪个类别？", fragment.category ?? ""));
    if (!c) return;
    void sendCorrection(fragment, c).then((ok) => ok && showNarrowToast("已纠正，系统会学着记住"));
  };

  return (
    <div role="dialog" aria-label="碎片详情" data-testid="narrow-detail-sheet" className="flex h-full flex-col overflow-y-auto bg-paper text-[#1d2a44]">
      <div className="mx-auto mt-2 h-1 w-10 flex-none rounded-full bg-[#1d2a44]/20" aria-hidden="true" />
      <div className="flex items-center justify-between px-5 pt-3 select-none">
        <span className="font-mono text-[11px] text-[#55607a]">{narrowTopLine(fragment)}</span>
        <button type="button" onClick={onClose} className="flex items-center gap-1 text-[12.5px] text-[#55607a]">
          <CrossIcon size={15} />
          关闭
        </button>
      </div>
      <h2 className="font-display px-5 pt-2 text-[21px] font-bold">{narrowTitle(fragment)}</h2>
      <div className="mx-5 mt-3 overflow-hidden rounded-xl">
        <HourBand time={fragment.capturedAt} height={52}>
          <div className="flex w-full items-end justify-between self-end pb-1.5 font-mono text-[11px] text-white">
            <span>{clockText(fragment.capturedAt)}</span>
            <span>{fragment.sourceApp || fragment.channel}</span>
          </div>
        </HourBand>
      </div>
      <div className="px-5 pt-4 select-text" data-testid="narrow-text">
        {raw || !fragment.formatted ? (
          <p className="text-[15px] leading-[1.75] whitespace-pre-wrap">{fragment.content}</p>
        ) : (
          <div className="prose-qlet text-[15px] font-light" dangerouslySetInnerHTML={{ __html: renderFormatted(fragment.formatted) }} />
        )}
      </div>
      <section className="sky-glass mx-5 mt-5 rounded-2xl px-4 py-3 text-[13px] leading-relaxed">
        <h3 className="mb-1 text-[11px] tracking-[0.3em] text-[#55607a]">AI 理 解</h3>
        <p className="select-text">{narrowUnderstanding(fragment)}</p>
      </section>
      <section className="mx-5 mt-5 text-[12.5px]">
        <h3 className="mb-1.5 text-[11px] tracking-[0.3em] text-[#55607a]">处 理 记 录</h3>
        <dl className="grid grid-cols-[5em_1fr] gap-y-1">
          {narrowProcessingRows(fragment).map((r) => (
            <div key={r.label} className="contents">
              <dt className="text-[#55607a]">{r.label}</dt>
              <dd>{r.value}</dd>
            </div>
          ))}
        </dl>
      </section>
      <div className="mt-auto flex gap-2 px-5 pt-6 pb-[calc(env(safe-area-inset-bottom,0px)+20px)] select-none *:flex-1">
        <button type="button" onClick={() => setRaw(!raw)} className="rounded-full border border-[#1d2a44]/20 py-2 text-[13px]">
          {raw ? "看排版稿" : "看原文"}
        </button>
        {/* A capture the service does not have yet cannot carry a memo there. */}
        {!isPlaceholderId(fragment.id) && (
          <button
            type="button"
            disabled={hung}
            onClick={() => {
              setHung(true);
              void hangUp(fragment, false).then((memo) => memo || setHung(false));
            }}
            className="rounded-full border border-[#1d2a44]/20 py-2 text-[13px] disabled:opacity-60"
          >
            {hung ? "已挂起" : "挂起来"}
          </button>
        )}
        <button type="button" onClick={correct} className="rounded-full bg-seal py-2 text-[13px] text-cream">
          纠正
        </button>
      </div>
    </div>
  );
}
