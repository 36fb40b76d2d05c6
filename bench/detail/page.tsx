// In-page part of the detail benchmark: opening the wide sheet for a fragment
// in a store of 2,000 (merge group and related fragments worked out) until the
// frame that shows it, and the comb view's text for a 20,000-character
// fragment with 200 piles.
import "../../ui/styles/app.css";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { MotionGlobalConfig } from "motion";
import type { CombItem, Entity, Fragment } from "../../ui/data/records";
import { refill, store } from "../../ui/data/store";
import { CombText } from "../../ui/views/comb/CombText";
import { quoteSegments } from "../../ui/views/comb/comb-model";
import { DetailSheet } from "../../ui/views/detail/DetailSheet";
import { mergeGroupOf, relatedFragments } from "../../ui/views/detail/detail-model";
import { makeFragments } from "../data/fixtures";

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

/** Resolves after the next frame has been produced (a task queued from the frame's callback). */
function painted(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(0);
    }),
  );
}

/** 2,000 fragments with tags, entities and merge groups, as an organised store holds them. */
function fillStore(): Fragment[] {
  const list = makeFragments(2000);
  const entities: Entity[] = [];
  for (let e = 0; e < 80; e++)
    entities.push({ id: "e" + e, displayName: "人物" + e, type: "person", mentionCount: 5, lastMentionAt: list[0].capturedAt, aliases: [], pendingMergeCandidates: [] });
  list.forEach((f, i) => {
    if (i % 5 === 0) f.mergeGroupId = "mg-" + (i % 40);
  });
  refill(store.fragments, list);
  refill(store.entities, entities);
  refill(
    store.topics,
    ["工作", "生活", "读书", "想法", "家人"].map((name, i) => ({ id: "t" + i, name, memberCount: 400, nameUserEdited: false, namingBasis: [], lastActiveAt: "", events: [] })),
  );
  return list;
}

function longPiles(content: string, n: number): CombItem[] {
  const items: CombItem[] = [];
  const step = Math.floor(content.length / n);
  for (let i = 0; i < n; i++) {
    const start = i * step + 5;
    // A few overlap their neighbour, as piles made over time do.
    const end = start + (i % 10 === 0 ? step + 20 : step - 20);
    items.push({ id: "p" + i, quoteStart: start, quoteEnd: Math.min(end, content.length), quoteText: content.slice(start, start + 40), status: "todo", spawned: false, thoughts: [] });
  }
  return items;
}

async function run(runs: number) {
  MotionGlobalConfig.skipAnimations = false;
  const list = fillStore();
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);

  // Baseline: the same render → painted path for a trivial element.
  const baseline: number[] = [];
  const open: number[] = [];
  const openWork: number[] = [];
  const derive: number[] = [];
  for (let i = 0; i < runs; i++) {
    const f = list[(i * 37) % list.length];
    let start = performance.now();
    flushSync(() => root.render(<div>{f.content}</div>));
    baseline.push((await painted()) - start);
    flushSync(() => root.render(null));
    await painted();

    start = performance.now();
    mergeGroupOf(f, store.fragments);
    relatedFragments(f, store.fragments);
    derive.push(performance.now() - start);

    start = performance.now();
    flushSync(() => root.render(<DetailSheet fragment={f} onClose={() => {}} onArchive={async () => true} />));
    void document.body.offsetHeight; // style and layout, now
    openWork.push(performance.now() - start);
    open.push((await painted()) - start);
    flushSync(() => root.render(null));
    await painted();
  }

  const unit = "首页改版要想清楚三件事：轮播、搜索框和人手。";
  const content = unit.repeat(Math.ceil(20000 / unit.length)).slice(0, 20000);
  const items = longPiles(content, 200);
  const fragment = { ...list[0], content };
  const segments: number[] = [];
  const combDraw: number[] = [];
  const combWork: number[] = [];
  const plainWork: number[] = [];
  const combReact: number[] = [];
  for (let i = 0; i < runs; i++) {
    let start = performance.now();
    for (let j = 0; j < 20; j++) quoteSegments(content, items);
    segments.push((performance.now() - start) / 20);
    start = performance.now();
    flushSync(() =>
      root.render(
        <div style={{ width: 500 }}>
          <CombText fragment={fragment} items={items.slice()} flashed={null} onMark={() => {}} onOverlap={() => {}} onClear={() => {}} onQuote={() => {}} />
        </div>,
      ),
    );
    combReact.push(performance.now() - start);
    void document.body.offsetHeight;
    combWork.push(performance.now() - start);
    combDraw.push((await painted()) - start);
    flushSync(() => root.render(null));
    await painted();
    // The same text with no piles: what laying out 20,000 characters costs by itself.
    start = performance.now();
    flushSync(() =>
      root.render(
        <div style={{ width: 500 }}>
          <CombText fragment={fragment} items={[]} flashed={null} onMark={() => {}} onOverlap={() => {}} onClear={() => {}} onQuote={() => {}} />
        </div>,
      ),
    );
    void document.body.offsetHeight;
    plainWork.push(performance.now() - start);
    flushSync(() => root.render(null));
    await painted();
  }
  root.unmount();
  return {
    runs,
    baselineMs: median(baseline),
    deriveMs: median(derive),
    openWorkMs: median(openWork),
    openMs: median(open),
    segmentsMs: median(segments),
    combWorkMs: median(combWork),
    combDrawMs: median(combDraw),
    plainWorkMs: median(plainWork),
    combReactMs: median(combReact),
    drawnSegments: quoteSegments(content, items).length,
  };
}

(globalThis as unknown as { runDetailBench: typeof run }).runDetailBench = run;
