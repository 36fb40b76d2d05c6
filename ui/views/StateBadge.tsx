import { useSyncExternalStore, type CSSProperties } from "react";
import { badgeState } from "../data/outbox";
import { subscribe } from "../data/sync-status";
import { badgeFor } from "./card-model";

/**
 * The processing state of a fragment as a dot and a short text. A queued capture's badge
 * follows the outbox by itself: the cards are memoised on the fragment, which a refusal or a
 * failed send leaves as it is.
 */
export function StateBadge({ state, id, style }: { state: string; id: string; style?: CSSProperties }) {
  const queued = useSyncExternalStore(subscribe, () => badgeState(id));
  const badge = badgeFor(state, queued);
  return (
    <span
      data-testid="state-badge"
      className={"inline-flex flex-none items-center gap-1.5 text-[11.5px] " + (badge.tone === "seal" ? "text-seal-ink" : "text-ink-2")}
      style={style}
    >
      {badge.dot && <span className={"state-dot " + badge.dot} aria-hidden="true" />}
      {badge.text}
    </span>
  );
}
