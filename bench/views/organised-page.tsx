// In-page part of the organised-screens benchmark: a store of 2,000 fragments,
// 60 topics with a brief for each of 12 weeks, 4 drawers with 20 compartments
// and 40 entities with histories; each wide screen drawn, redrawn on a
// broadcast and after a choice, with the layout that follows.
import "../../ui/styles/app.css";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import type { ReactElement } from "react";
import type { Entity, EntityHistory, Folder, Topic, TopicBrief } from "../../ui/data/records";
import { refill, store } from "../../ui/data/store";
import { publish } from "../../ui/data/sync-status";
import { weekKey } from "../../ui/shared/time-labels";
import { EntitiesScreen } from "../../ui/views/entities/EntitiesScreen";
import { FoldersScreen } from "../../ui/views/folders/FoldersScreen";
import { TopicsScreen } from "../../ui/views/topics/TopicsScreen";
import { makeFragments } from "./fixtures.mjs";

const TOPICS = 60;
const ENTITIES = 40;

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

function fill(): Record<string, TopicBrief> {
  const fragments = makeFragments(2000, 24);
  fragments.forEach((f, i) => {
    f.category = i % 17 === 0 ? "" : `主题${i % TOPICS}`;
    f.entityRefs = [`e${i % ENTITIES}`, ...(i % 5 === 0 ? [`e${(i + 7) % ENTITIES}`] : [])];
  });
  const weeks = [...new Set(fragments.map((f) => weekKey(f.capturedAt)))];
  const briefOf = (t: number, w: number): TopicBrief => {
    const ids = fragments.filter((_, i) => i % TOPICS === t).slice(w * 3, w * 3 + 6).map((f) => f.id);
    return {
      sentences: [0, 1, 2, 3].map((s) => ({ text: `第 ${w + 1} 周的第 ${s + 1} 句：和客户对了需求，排期往后挪。`, fragIds: ids.slice(s, s + 3) })),
      groups: [
        { name: "老王", fragIds: ids.slice(0, 3) },
        { name: "客户", fragIds: ids.slice(3) },
      ],
      groupsSource: "entity",
    };
  };
  const topics: Topic[] = Array.from({ length: TOPICS }, (_, t) => ({
    id: `t${t}`,
    name: `主题${t}`,
    memberCount: Math.round(2000 / TOPICS),
    peakCount: 40,
    nameUserEdited: t % 7 === 0,
    namingBasis: ["排期", "预算", "周会"],
    lastActiveAt: new Date().toISOString(),
    mountedFolderId: t < 40 ? `c${t % 20}` : undefined,
    events: [
      { type: "born", at: new Date(Date.now() - 80 * 86400000).toISOString(), relatedTopicIds: [], undoable: false },
      { type: "renamed", at: new Date(Date.now() - 9 * 86400000).toISOString(), prevName: "旧名", newName: `主题${t}`, undoable: true },
      { type: "merged", at: new Date(Date.now() - 3 * 86400000).toISOString(), movedCount: 4, relatedTopicIds: ["x"], undoable: true },
    ],
    brief: briefOf(t, 0),
  }));
  const folders: Folder[] = [];
  for (let d = 0; d < 4; d++) {
    folders.push({ id: `d${d}`, name: `抽屉${d}`, displayName: `抽屉${d}`, depth: 1, parentId: "", usageScore: d % 2, orderIndex: d, recursiveCount: 500 });
    for (let c = d * 5; c < d * 5 + 5; c++)
      folders.push({
        id: `c${c}`, name: `小格${c}`, displayName: `小格${c}`, depth: 2, parentId: `d${d}`, usageScore: c % 3, orderIndex: c,
        recursiveCount: 100, topicNames: [`主题${c}`, `主题${c + 20}`, `主题${c + 40}`],
      });
  }
  const entities: Entity[] = Array.from({ length: ENTITIES }, (_, e) => ({
    id: `e${e}`, displayName: `人物${e}`, type: ["person", "project", "item", "concept"][e % 4], mentionCount: 50,
    lastMentionAt: new Date().toISOString(), aliases: [`别名${e}`], pendingMergeCandidates: e % 10 === 0 ? [{ name: `候选${e}`, fragCount: 2 }] : [],
  }));
  refill(store.fragments, fragments);
  refill(store.topics, topics);
  refill(store.folders, folders);
  refill(store.entities, entities);
  store.entityHistories.clear();
  for (const e of entities) {
    const ids = fragments.filter((f) => f.entityRefs.includes(e.id)).map((f) => f.id);
    const history: EntityHistory = {
      gaps: [{ start: "2026-01-05", end: "2026-02-01", userTotalRecords: 120 }],
      phases: [0, 1, 2].map((p) => ({
        title: `第 ${p + 1} 段`, start: "2026-01-01", end: "2026-02-01",
        overviewSentences: [0, 1, 2, 3].map((s) => ({ text: `这一段的第 ${s + 1} 句。`, sourceFragIds: ids.slice(p * 12 + s * 3, p * 12 + s * 3 + 3) })),
      })),
      generatedAt: new Date().toISOString(), modelVersion: "rule-engine-v1", nextRefreshWhen: "再被提到一次时重算",
    };
    store.entityHistories.set(e.id, history);
  }
  // Past weeks' briefs, as the brief endpoint answers them.
  const past: Record<string, TopicBrief> = {};
  weeks.forEach((w, i) => (past[w] = briefOf(1, i)));
  return past;
}

type Figures = { draw: number; redraw: number; choice: number };

async function measure(runs: number, screen: ReactElement, choose: (host: HTMLElement, i: number) => HTMLElement | null): Promise<Figures> {
  const host = document.createElement("div");
  host.style.width = "1060px";
  document.body.append(host);
  const layout = () => host.getBoundingClientRect().height;
  const draw: number[] = [];
  const redraw: number[] = [];
  const choice: number[] = [];
  for (let i = 0; i < runs; i++) {
    const root = createRoot(host);
    let t = performance.now();
    flushSync(() => root.render(screen));
    layout();
    draw.push(performance.now() - t);
    t = performance.now();
    flushSync(() => publish({ kind: "ok" }));
    layout();
    redraw.push(performance.now() - t);
    const target = choose(host, i);
    if (target) {
      t = performance.now();
      flushSync(() => target.click());
      layout();
      choice.push(performance.now() - t);
    }
    await new Promise((r) => requestAnimationFrame(r));
    root.unmount();
  }
  host.remove();
  return { draw: median(draw), redraw: median(redraw), choice: median(choice) };
}

declare global {
  var runOrganisedBench: (runs: number) => Promise<Record<string, Figures & { anchor: number }>>;
}

globalThis.runOrganisedBench = async (runs) => {
  const onOpen = () => {};
  const screens = {
    topics: <TopicsScreen onOpen={onOpen} />,
    folders: <FoldersScreen onOpen={onOpen} />,
    entities: <EntitiesScreen onOpen={onOpen} />,
  };
  // The anchor: each screen drawn from an empty store in the same run, what the machine's load and the screen itself cost.
  await measure(1, screens.topics, () => null);
  const anchor: Record<string, number> = {};
  for (const [name, screen] of Object.entries(screens)) anchor[name] = (await measure(runs, screen, () => null)).draw;
  const past = fill();
  // The brief of a past week comes from the service; here at once.
  globalThis.fetch = async (input) => {
    const week = decodeURIComponent(String(input).split("week=")[1] ?? "");
    return new Response(JSON.stringify({ brief: past[week] ?? null, pending: false }), { status: 200 });
  };
  const nth = (host: HTMLElement, selector: string, i: number) => {
    const all = host.querySelectorAll<HTMLElement>(selector);
    return all.length ? all[(i * 7 + 3) % all.length] : null;
  };
  const choices = { topics: "[data-testid=topic-chips] button", folders: "[data-compartment-id]", entities: "[aria-label=实体列表] button" };
  const out: Record<string, Figures & { anchor: number }> = {};
  for (const [name, screen] of Object.entries(screens)) {
    const figures = await measure(runs, screen, (host, i) => nth(host, choices[name as keyof typeof choices], i));
    out[name] = { ...figures, anchor: anchor[name] };
  }
  return out;
};
