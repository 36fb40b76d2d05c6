import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";
import { Composer } from "../shared/composer/Composer";
import { createCapture, retryRejected, unsavedNotice } from "../data/outbox";
import { acceptAsk, declineAsk, mayShowAsk } from "../data/processing";
import { isPlaceholderId, type Fragment, type MemoAsk } from "../data/records";
import { store } from "../data/store";
import { subscribe, useSyncStatus, type SyncStatus } from "../data/sync-status";
import { DayColumn, dayMembers, daySignature, estimatedDayHeight } from "./DayColumn";
import { drawnDays, useAfterFirstFrame } from "./day-visibility";
import { MemoList } from "./MemoList";
import { DAY_GAP, askQuestion, deliveryLine, eagerDayCount, groupByDay, streamFragments } from "./stream-model";
import { markStreamPainted } from "./stream-painted";

function AskBanner({ ask, onDone }: { ask: MemoAsk; onDone: () => void }) {
  return (
    <div className="mt-3 flex items-center gap-3 rounded-xl border border-amber/30 bg-amber-soft px-4 py-2.5 text-[13.5px] text-ink" data-testid="ask-banner">
      <span className="min-w-0 flex-1">
        {askQuestion(ask.at)}
        <b className="ml-1">{ask.what}</b>
      </span>
      <button type="button" className="rounded-full bg-seal px-3 py-0.5 text-[12.5px] text-cream" onClick={() => void acceptAsk(ask).then(onDone)}>
        挂起来
      </button>
      <button type="button" className="rounded-full border border-line px-3 py-0.5 text-[12.5px] text-ink-2" onClick={() => void declineAsk(ask)}>
        不用
      </button>
    </div>
  );
}

function DeliveryLine({ status }: { status: SyncStatus }) {
  const line = deliveryLine(status);
  return (
    <>
      {line && (
        <div className="mt-3 flex items-center gap-3 text-[12.5px] text-seal-ink" role="status" data-testid="delivery-line">
          <span>{line}</span>
          {status.kind === "sync-fail" && (
            <button type="button" onClick={() => void retryRejected()} className="rounded-full border border-seal/40 px-2.5 py-px hover:bg-brand-soft">
              现在重试
            </button>
          )}
        </div>
      )}
      {!!status.unsaved && (
        <div className="mt-2 text-[12.5px] font-medium text-err" role="alert">
          {unsavedNotice(status.unsaved)}
        </div>
      )}
    </>
  );
}

/** Height of days not drawn yet, as they would take off screen. */
function heldHeight(cardsPerDay: readonly number[]): number {
  return cardsPerDay.reduce((sum, cards) => sum + estimatedDayHeight(cards), 0) + DAY_GAP * (cardsPerDay.length - 1);
}

/** The wide time stream: composer, delivery line, memo ask, open memos, then the days. */
export function StreamScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  // The latest broadcast, so a stream shown again still says what has not gone out.
  const { status, fragments } = useSyncStatus();
  const [landing, setLanding] = useState<ReadonlySet<string>>(new Set());
  const [shownAsk, setShownAsk] = useState<MemoAsk | null>(null);
  const [, redrawMemos] = useReducer((n: number) => n + 1, 0);
  // The placeholders the screen has seen: only those that appear while it is up play the landing.
  const seen = useRef<Set<string> | null>(null);
  seen.current ??= new Set(store.fragments.filter((f) => isPlaceholderId(f.id)).map((f) => f.id));

  useEffect(
    () =>
      subscribe((_status, list) => {
        const arrived = list.filter((f) => isPlaceholderId(f.id) && !seen.current!.has(f.id)).map((f) => f.id);
        for (const id of arrived) seen.current!.add(id);
        if (arrived.length) setLanding((old) => new Set([...old, ...arrived]));
      }),
    [],
  );

  const ask = status.kind === "ok" ? (status.ask ?? null) : null;
  useEffect(() => {
    if (ask && ask.fragmentId !== shownAsk?.fragmentId && mayShowAsk(ask.fragmentId)) setShownAsk(ask);
  }, [ask, shownAsk]);

  const days = useMemo(() => groupByDay(streamFragments(fragments)), [fragments]);
  const eagerDays = eagerDayCount(days, window.innerHeight);
  // The first frame holds the leading days only; the others follow in the next
  // one and meanwhile take their estimated height, so the page is as tall.
  const restDrawn = useAfterFirstFrame(days.length > eagerDays);
  const drawn = restDrawn ? days : days.slice(0, eagerDays);
  const held = days.slice(drawn.length);
  useEffect(() => {
    if (days.length) markStreamPainted();
  }, [days.length]);
  const send = useCallback(({ text, mediaIds }: { text: string; mediaIds: string[] }) => void createCapture(text, mediaIds), []);
  // The same element on every broadcast, so the composer is not drawn again for each.
  const composer = useMemo(() => <Composer onSend={send} placeholder="扔进来…粘贴保留格式，可以带图" minRows={2} />, [send]);

  return (
    <div className="mx-auto max-w-[760px]" data-testid="stream">
      <div className="sticky top-0 z-20 pb-2">
        {composer}
      </div>
      <DeliveryLine status={status} />
      {ask && shownAsk && ask.fragmentId === shownAsk.fragmentId && <AskBanner ask={ask} onDone={redrawMemos} />}
      <MemoList memos={store.memos.slice()} onChange={redrawMemos} />
      <div className="mt-6 flex flex-col" style={{ gap: DAY_GAP }}>
        {drawn.map((day, index) => (
          <DayColumn
            key={day.offset}
            offset={day.offset}
            index={index}
            eager={index < eagerDays}
            fragments={day.fragments}
            // Signed on every draw: records change in place, also under a list the screen already had.
            signature={index < eagerDays || drawnDays.has(day.offset) ? daySignature(day.fragments) : dayMembers(day.fragments)}
            landing={landing}
            onOpen={onOpen}
          />
        ))}
        {held.length > 0 && <div aria-hidden="true" style={{ height: heldHeight(held.map((d) => d.fragments.length)) }} />}
      </div>
    </div>
  );
}
