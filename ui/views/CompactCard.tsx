import { clockText, relativeTime } from "../shared/time-labels";
import { renderFormatted } from "../shared/render";
import type { Fragment } from "../data/records";
import { AttachmentStrip } from "./AttachmentStrip";
import { Pill } from "./Pill";
import { cardActivation } from "./card-activation";
import { StateBadge } from "./StateBadge";
import { isLong } from "./card-model";

/** The paper card of the topics view and the search results. */
export function CompactCard({ fragment, onOpen }: { fragment: Fragment; onOpen: (fragment: Fragment) => void }) {
  return (
    <article
      {...cardActivation(fragment, onOpen)}
      className="paper-card card-hover cursor-pointer px-4 py-3"
    >
      {fragment.formatted ? (
        <div
          className="prose-qlet-paper fade-foot-paper max-h-[168px] overflow-hidden"
          dangerouslySetInnerHTML={{ __html: renderFormatted(fragment.formatted) }}
        />
      ) : (
        <p className={"text-[14px] leading-[1.7] whitespace-pre-wrap break-words " + (isLong(fragment) ? "fade-foot-paper max-h-[168px] overflow-hidden" : "")}>
          {fragment.content}
        </p>
      )}
      <AttachmentStrip fragment={fragment} size={56} />
      <div className="mt-2 flex flex-wrap items-center gap-1.5">
        <StateBadge state={fragment.state} id={fragment.id} />
        {fragment.tags?.map((t) => (
          <Pill key={t}>{t}</Pill>
        ))}
        <span className="ml-auto font-mono text-[10.5px] text-ink-3">
          {clockText(fragment.capturedAt)} · {relativeTime(fragment.capturedAt)}
        </span>
      </div>
    </article>
  );
}
