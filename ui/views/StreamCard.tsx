import { memo } from "react";
import { clockText } from "../shared/time-labels";
import { renderFormatted } from "../shared/render";
import type { Fragment } from "../data/records";
import { store } from "../data/store";
import { AttachmentStrip } from "./AttachmentStrip";
import { Pill } from "./Pill";
import { cardActivation } from "./card-activation";
import { StateBadge } from "./StateBadge";
import { FIXED_CARD_HEIGHT, cardHeading, isLong, sidePhrases, sourceLabel, splitHeading } from "./card-model";

// A fixed card's size never depends on its content, so the browser may skip
// laying out and painting the content while the card is off screen (the card's
// own border and shadow still paint; its content is clipped to it anyway).
const FIXED_CARD_STYLE = { height: FIXED_CARD_HEIGHT, contentVisibility: "auto" } as const;

interface CardProps {
  fragment: Fragment;
  onOpen: (fragment: Fragment) => void;
  /** cardSignature of the fragment: lets the memo see changes made in place. */
  signature?: string;
}

function Heading({ text }: { text: string }) {
  const parts = splitHeading(text);
  return (
    <h3 className="font-display truncate text-[15px] font-semibold text-ink">
      {parts ? (
        <>
          {parts[0]}
          <span style={{ opacity: 0.45 }}>·</span>
          {parts[1]}
        </>
      ) : (
        text
      )}
    </h3>
  );
}

function Footer({ fragment }: { fragment: Fragment }) {
  return (
    <div className="mt-2 flex items-center gap-2">
      <StateBadge state={fragment.state} id={fragment.id} />
      <div className="fade-right flex min-w-0 flex-1 items-center gap-1.5 overflow-hidden">
        {fragment.deep?.nature && <Pill strong>{fragment.deep.nature}</Pill>}
        {fragment.tags?.slice(0, 3).map((t) => (
          <Pill key={t}>{t}</Pill>
        ))}
      </div>
      <span className="flex-none font-mono text-[10.5px] text-ink-3">
        {sourceLabel(fragment)} · {clockText(fragment.capturedAt)}
      </span>
    </div>
  );
}

/** The card on the stream's time rail. */
export const StreamCard = memo(function StreamCard({ fragment, onOpen }: CardProps) {
  const fixed = !!fragment.formatted || isLong(fragment);
  const body = fragment.formatted ? (
    <FormattedBody fragment={fragment} />
  ) : (
    <>
      <p
        className={"min-h-0 text-[15px] leading-[1.65] font-medium whitespace-pre-wrap break-words text-ink " + (fixed ? "fade-foot flex-1 overflow-hidden" : "")}
      >
        {fragment.content}
      </p>
      <AttachmentStrip fragment={fragment} size={44} />
      <Footer fragment={fragment} />
    </>
  );
  return (
    <article
      {...cardActivation(fragment, onOpen)}
      className="liquid-glass card-hover flex cursor-pointer flex-col overflow-hidden px-4 py-3"
      style={fixed ? FIXED_CARD_STYLE : undefined}
    >
      {body}
    </article>
  );
});

function FormattedBody({ fragment }: { fragment: Fragment }) {
  const heading = cardHeading(fragment, store.entities);
  const side = sidePhrases(fragment, store.entities);
  return (
    <>
      <div className="flex min-h-0 flex-1 gap-3">
        <div className="flex min-w-0 flex-1 flex-col">
          <Heading text={heading} />
          <div className="my-1.5 h-px flex-none bg-line" />
          <div
            className="prose-qlet-card fade-foot min-h-0 flex-1 overflow-hidden"
            style={fragment.deep?.style === "温和" ? { letterSpacing: "0.02em" } : undefined}
            dangerouslySetInnerHTML={{ __html: renderFormatted(fragment.formatted ?? "") }}
          />
        </div>
        {side.length > 0 && (
          <ul className="flex-none border-l border-line pl-3 text-[12px] leading-[1.8] font-semibold text-ink-2" style={{ width: "38.2%" }}>
            {side.map((p) => (
              <li key={p} className="truncate">
                {p}
              </li>
            ))}
          </ul>
        )}
      </div>
      <Footer fragment={fragment} />
      <AttachmentStrip fragment={fragment} size={40} />
    </>
  );
}
