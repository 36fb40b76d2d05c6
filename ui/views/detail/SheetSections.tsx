import { useState } from "react";
import { createPortal } from "react-dom";
import { motion } from "motion/react";
import { relativeTime } from "../../shared/time-labels";
import { renderFormatted } from "../../shared/render";
import { renewMediaUrl } from "../../data/media";
import type { Fragment } from "../../data/records";
import { Block } from "./Understanding";
import { provenanceRows, type Step } from "./detail-model";

/** The typeset text with the raw text on demand, or the raw text alone. */
export function SheetText({ fragment }: { fragment: Fragment }) {
  const [raw, setRaw] = useState(false);
  return (
    <div className="select-text" data-testid="sheet-text">
      {fragment.formatted ? (
        <>
          <div className="prose-qlet text-[16px] font-light" dangerouslySetInnerHTML={{ __html: renderFormatted(fragment.formatted) }} />
          <button type="button" onClick={() => setRaw(!raw)} className="mt-2 text-[12px] text-ink-3 underline-offset-2 hover:text-seal-ink hover:underline">
            {raw ? "收起原文" : "看原文"}
          </button>
          {raw && (
            <p className="mt-2 text-[13px] whitespace-pre-wrap text-ink-2" data-testid="raw-text">
              {fragment.content}
            </p>
          )}
        </>
      ) : (
        <p className="text-[16px] font-light whitespace-pre-wrap text-ink">{fragment.content}</p>
      )}
      {fragment.isTruncated && (
        <p className="mt-2 text-[12px] text-ink-3">原文 {fragment.originalLength} 字，入库时截断 · 完整内容可取回</p>
      )}
    </div>
  );
}

/** Attachments one under the other; an image opens the viewer, a failed load renews its address once. */
export function SheetAttachments({ fragment, onView }: { fragment: Fragment; onView: (url: string) => void }) {
  const list = fragment.attachments ?? [];
  if (!list.length) return null;
  return (
    <div className="mt-4 flex flex-col gap-2" data-testid="sheet-attachments">
      {list.map((a) =>
        a.url ? (
          <img
            key={a.id}
            src={a.url}
            alt=""
            className="max-h-[380px] w-full cursor-zoom-in rounded-lg object-contain"
            onClick={(e) => onView(e.currentTarget.currentSrc || e.currentTarget.src)}
            onError={(e) => void renewMediaUrl(fragment, a.id, e.currentTarget)}
          />
        ) : (
          <div key={a.id} className="grid h-20 place-items-center rounded-lg border border-dashed border-line-strong text-[12.5px] text-ink-3">
            图片还没送到服务器
          </div>
        ),
      )}
    </div>
  );
}

export function StepList({ steps }: { steps: Step[] }) {
  return (
    <Block title="系统对它做了什么" testId="system-steps">
      <ol className="flex flex-col gap-2.5">
        {steps.map((s) => (
          <li key={s.act} className="grid grid-cols-[4.5em_1fr] gap-x-2 text-[12.5px]">
            <span className="font-medium text-ink">{s.act}</span>
            <span className="text-ink-2">
              {s.detail}
              {s.meta && <span className="block font-mono text-[10.5px] text-ink-3">{s.meta}</span>}
            </span>
          </li>
        ))}
      </ol>
    </Block>
  );
}

export function MergeGroup({ members, split, onSplit }: { members: Fragment[]; split: boolean; onSplit: () => void }) {
  if (members.length < 2) return null;
  return (
    <Block title={`同一语义的 ${members.length} 次收下`} testId="merge-group">
      {split ? (
        <p className="text-[12.5px] text-ok">已拆开。系统记住了：这几条以后不会再自动合并。</p>
      ) : (
        <>
          <ul className="flex flex-col gap-1.5">
            {members.map((m) => (
              <li key={m.id} className="text-[13px] text-ink-2 select-text">
                {m.content} <span className="font-mono text-[10.5px] text-ink-3">{relativeTime(m.capturedAt)}</span>
              </li>
            ))}
          </ul>
          <button type="button" onClick={onSplit} className="mt-2 text-[12px] text-seal-ink underline-offset-2 hover:underline">
            不是一回事，拆开
          </button>
        </>
      )}
    </Block>
  );
}

export function RelatedList({ related }: { related: Fragment[] }) {
  if (!related.length) return null;
  return (
    <Block title="相关碎片" testId="related">
      <ul className="flex flex-col gap-2">
        {related.map((f) => (
          <li key={f.id} className="text-[13px] text-ink-2 select-text">
            <span className="line-clamp-2">{f.content}</span>
            <span className="text-[11px] text-ok">相关 · {relativeTime(f.capturedAt)}</span>
          </li>
        ))}
      </ul>
    </Block>
  );
}

export function Provenance({ fragment }: { fragment: Fragment }) {
  return (
    <Block title="溯源" testId="provenance">
      <dl className="grid grid-cols-[5em_1fr] gap-x-2 gap-y-1 text-[12.5px]">
        {provenanceRows(fragment).map((r) => (
          <div key={r.label} className="contents">
            <dt className="text-ink-3">{r.label}</dt>
            <dd className="text-ink-2 select-text">{r.value}</dd>
          </div>
        ))}
      </dl>
    </Block>
  );
}

/** Above the sheet: the image centred on a dark layer; any click closes it. */
export function ImageViewer({ url, onClose }: { url: string; onClose: () => void }) {
  // On the page itself: the sheet's own transform would otherwise hold a fixed layer inside it.
  return createPortal(
    <motion.div
      role="dialog"
      aria-label="看图"
      data-testid="image-viewer"
      onClick={onClose}
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={{ duration: 0.2 }}
      className="fixed inset-0 z-[60] grid cursor-zoom-out place-items-center bg-black/80"
    >
      <img src={url} alt="" className="max-h-[88vh] max-w-[88vw] object-contain" />
    </motion.div>,
    document.body,
  );
}
