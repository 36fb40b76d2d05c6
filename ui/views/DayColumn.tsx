import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { monthDayText } from "../shared/time-labels";
import type { Fragment } from "../data/records";
import { StreamCard } from "./StreamCard";
import { cardSignature, leastCardHeight } from "./card-model";
import {
  BOARD_FOOT,
  INITIAL_BOARD_HEIGHT,
  MIN_BOARD_HEIGHT,
  MIN_GAP,
  PROVISIONAL_SPACING,
  UNMEASURED_HEIGHT,
  firstCardCount,
  newestFirst,
  placeCards,
  type Placed,
} from "./day-board";
import { afterNextFrame, drawnDays, revealDelayMs, useAfterFirstFrame, useNearView, useReveal } from "./day-visibility";
import { dayLabel, dayOfOffset } from "./stream-model";

interface DayColumnProps {
  offset: number;
  index: number;
  /** Draw the cards at once; other days draw them when they come near the view. */
  eager: boolean;
  fragments: Fragment[];
  /** What the day shows (`daySignature`, or `dayMembers` while its cards are not drawn); a day whose signature and place are unchanged is not drawn again. */
  signature?: string;
  landing: ReadonlySet<string>;
  onOpen: (fragment: Fragment) => void;
}

/** The fields every card of the day shows, in store order. */
export function daySignature(fragments: readonly Fragment[]): string {
  return fragments.map(cardSignature).join("\u0003");
}

/**
 * What a day whose cards are not drawn depends on: which fragments it holds and
 * their capture times (the order it will draw them in). Their fields are read
 * when it is drawn, from the same records.
 */
export function dayMembers(fragments: readonly Fragment[]): string {
  return fragments.map((f) => f.id + "\u0001" + f.capturedAt).join("\u0003");
}

// The data layer merges records in place, so a broadcast hands every day a new
// list of the same objects: the signature says whether anything shown changed.
export function sameDay(a: DayColumnProps, b: DayColumnProps): boolean {
  return (
    a.signature !== undefined &&
    a.signature === b.signature &&
    a.offset === b.offset &&
    a.index === b.index &&
    a.eager === b.eager &&
    a.landing === b.landing &&
    a.onOpen === b.onOpen
  );
}

/** Height kept for a day whose cards are not drawn yet. */
export function estimatedBoardHeight(cards: number): number {
  return Math.max(MIN_BOARD_HEIGHT, cards * (UNMEASURED_HEIGHT + MIN_GAP) + BOARD_FOOT);
}

/** The room the heading takes above the board. */
const HEADING_ROOM = 40;

/** Height a day takes off screen before it is drawn: its heading and estimated board. */
export function estimatedDayHeight(cards: number): number {
  return estimatedBoardHeight(cards) + HEADING_ROOM;
}

/** One day of the wide stream: its heading and the board with the time rail. */
export const DayColumn = memo(DayColumnView, sameDay);

function DayColumnView({ offset, index, eager, fragments, landing, onOpen }: DayColumnProps) {
  const { ref, revealed } = useReveal(offset);
  const near = useNearView(ref, eager);
  useEffect(() => {
    if (!near) return;
    drawnDays.add(offset);
    return () => {
      drawnDays.delete(offset);
    };
  }, [near, offset]);
  // A day draws the cards that can fill the window with the first frame and the rest in the
  // next one: placement runs top-down, so the first cards are final and the rest land out of view.
  const all = useMemo(() => newestFirst(fragments), [fragments]);
  const first = useMemo(() => firstCardCount(all.map(leastCardHeight), window.innerHeight), [all]);
  const full = useAfterFirstFrame(near && all.length > first);
  const sorted = useMemo(() => (!near ? [] : full ? all : all.slice(0, first)), [all, near, full, first]);
  const fresh = sorted.map(cardSignature);
  const freshKey = fresh.join("\u0002");
  const cardRefs = useRef(new Map<string, HTMLDivElement>());
  const board = useRef<HTMLDivElement>(null);
  const [layout, setLayout] = useState<Layout | null>(null);
  // What each card was last drawn with, and the fields whose changes are all drawn, wherever the cards are.
  const drawnWith = useRef(new Map<string, string>());
  const [released, setReleased] = useState("");
  const signatures = released === freshKey ? fresh : heldBelowView(sorted, fresh, drawnWith.current, layout, board.current);
  const holding = signatures !== fresh;
  const layoutKey = holding ? signatures.join("\u0002") : freshKey;
  const [remeasure, setRemeasure] = useState(0);
  const measured = useRef(new Map<string, number>());
  // A card slides to a new place only once it has been drawn at a placed one; a
  // card that just arrived (the day's later cards, a new capture) appears in place.
  const drawnPlaced = useRef<ReadonlySet<string>>(new Set());

  // Measure and place before paint, so cards never show at provisional places.
  useLayoutEffect(() => {
    const heights = sorted.map((f) => cardRefs.current.get(f.id)?.offsetHeight);
    measured.current = new Map(sorted.map((f, i) => [f.id, heights[i] ?? -1]));
    const next = { ...placeCards(sorted.map((f) => f.capturedAt), heights), ids: sorted.map((f) => f.id) };
    setLayout((old) => (old && sameLayout(old, next) ? old : next));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- layoutKey stands for `sorted`: the same cards in a new array place nothing anew
  }, [layoutKey, remeasure]);

  useLayoutEffect(() => {
    drawnPlaced.current = new Set(layout?.ids);
    drawnWith.current = new Map(sorted.map((f, i) => [f.id, signatures[i]]));
  });

  // The changes held below the view are drawn in the task after the frame that shows the others.
  useEffect(() => {
    if (holding) return afterNextFrame(() => setReleased(freshKey));
  }, [holding, freshKey]);

  // Cards above in this day drawn smaller or moved place the held ones anew, and
  // the next draw holds only those still below the view. Whatever above the day
  // is drawn smaller moves the whole board up: a held card that comes into view
  // so is drawn before the frame is painted (a resize observer runs after layout).
  useLayoutEffect(() => {
    const stream = board.current?.closest("[data-testid=stream]");
    if (!holding || !layout || !stream || typeof ResizeObserver === "undefined") return;
    const heldIds = new Set(sorted.filter((_, i) => signatures[i] !== fresh[i]).map((f) => f.id));
    const observer = new ResizeObserver(() => {
      const fold = viewFold(board.current!);
      if (layout.ids.some((id, i) => heldIds.has(id) && layout.items[i].top < fold)) flushSync(() => setReleased(freshKey));
    });
    observer.observe(stream);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- freshKey and holding stand for what is held
  }, [holding, freshKey, layout]);

  // Images and fonts change card heights after the first placement.
  useEffect(() => {
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      if (entries.some((e) => (e.target as HTMLElement).offsetHeight !== measured.current.get((e.target as HTMLElement).dataset.id ?? ""))) {
        setRemeasure((n) => n + 1);
      }
    });
    for (const el of cardRefs.current.values()) observer.observe(el);
    return () => observer.disconnect();
  }, [layoutKey]);

  const boardHeight =
    (!near ? estimatedBoardHeight(fragments.length) : (layout?.boardHeight ?? INITIAL_BOARD_HEIGHT)) +
    (near && !full ? estimatedBoardHeight(Math.max(0, all.length - sorted.length)) - MIN_BOARD_HEIGHT : 0);
  return (
    <section
      ref={ref}
      data-day={offset}
      className={"day-enter" + (revealed ? " in" : "")}
      style={{ ["--stagger" as string]: `${revealDelayMs(index)}ms`, contentVisibility: "auto", containIntrinsicSize: `auto ${boardHeight + HEADING_ROOM}px` }}
    >
      <h2 className="mb-2 flex items-baseline gap-2.5" style={{ paddingLeft: 74 }}>
        <span className="font-display text-[17px] font-bold italic text-ink">{dayLabel(offset)}</span>
        <span className="font-mono text-[11px] text-ink-3">{monthDayText(dayOfOffset(offset))}</span>
      </h2>
      <div ref={board} className="relative" style={{ height: boardHeight }} data-testid="day-board">
        <div className="absolute top-0 bottom-0 w-[2px] rounded bg-line" style={{ left: 22 }} aria-hidden="true" />
        {sorted.map((f, i) => {
          const top = layout?.items[i]?.top ?? i * PROVISIONAL_SPACING;
          return (
            <div
              key={f.id}
              data-id={f.id}
              ref={(el) => {
                if (el) cardRefs.current.set(f.id, el);
                else cardRefs.current.delete(f.id);
              }}
              className={"absolute right-0" + (drawnPlaced.current.has(f.id) ? " board-card" : "")}
              style={{ top, left: 58 }}
            >
              <span className="absolute h-3.5 w-3.5 rounded-full bg-seal ring-4 ring-paper" style={{ top: 20, left: -41 }} aria-hidden="true" />
              <div className={landing.has(f.id) ? "frag-landing" : undefined}>
                <StreamCard fragment={f} onOpen={onOpen} signature={signatures[i]} />
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
}

/** How far down the board, from its top, the cards count as in view: the window and a quarter more. */
function viewFold(board: HTMLElement): number {
  return window.innerHeight * 1.25 - board.getBoundingClientRect().top;
}

/**
 * The signatures to draw the cards with: a card drawn before whose fields
 * changed keeps what it was drawn with while it is placed below the view, so a
 * delta draws the cards in view first (its memo skips the others). `fresh`
 * itself when nothing is held.
 */
function heldBelowView(
  sorted: readonly Fragment[],
  fresh: readonly string[],
  drawnWith: ReadonlyMap<string, string>,
  layout: Layout | null,
  board: HTMLElement | null,
): readonly string[] {
  const changed = (i: number) => {
    const old = drawnWith.get(sorted[i].id);
    return old !== undefined && old !== fresh[i];
  };
  if (!layout || !board || !fresh.some((_, i) => changed(i))) return fresh;
  // Read on a settled page, so the read lays nothing out.
  const fold = viewFold(board);
  const tops = new Map(layout.ids.map((id, i) => [id, layout.items[i].top]));
  const held = fresh.map((s, i) => (changed(i) && (tops.get(sorted[i].id) ?? -1) >= fold ? drawnWith.get(sorted[i].id)! : s));
  return held.some((s, i) => s !== fresh[i]) ? held : fresh;
}

interface Layout {
  items: Placed[];
  boardHeight: number;
  /** The cards placed, in the order of `items`. */
  ids: string[];
}

function sameLayout(a: Layout, b: Layout): boolean {
  return (
    a.boardHeight === b.boardHeight &&
    a.items.length === b.items.length &&
    a.items.every((x, i) => x.top === b.items[i].top && x.height === b.items[i].height && a.ids[i] === b.ids[i])
  );
}
