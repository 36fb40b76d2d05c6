// Realistic fragments for the stream benchmarks: Chinese notes of mixed length,
// about half of them organised with formatted text, spread over days.

const OPENERS = ["早上想到", "地铁上", "开会时", "睡前", "午饭后", "路上", "刚刚", "周会"];
const BODIES = [
  "和老王对了一下排期，预算要砍两成，下周二前给方案",
  "读完《置身事内》第三章，地方财政那段值得再看一遍",
  "买猫粮，顺便看看有没有新的猫砂",
  "上线时间定在月底，风险是人手不够，需要提前找外援",
  "一个标题：把飞过的念头轻轻接住",
  "给妈妈打电话，问问体检报告出来没有",
  "新功能的交互还要再想想，尤其是撤销和重做的边界情况",
  "周末去爬山，记得带雨衣和充电宝",
];
const CATEGORIES = ["工作", "生活", "读书", "想法", "家人"];
const TAGS = ["排期", "预算", "猫", "周会", "灵感", "家", "书"];

function pick(list, i) {
  return list[i % list.length];
}

export function makeFragment(i, capturedAt) {
  const content = `${pick(OPENERS, i)}：${pick(BODIES, i * 7 + 3)}${i % 3 === 0 ? "。" + pick(BODIES, i + 1) : ""}`;
  const organised = i % 2 === 0;
  const f = {
    id: `f${i}`,
    clientId: `c${i}`,
    content,
    contentHash: `h${i}`,
    mediaType: "text",
    capturedAt,
    ingestedAt: capturedAt,
    channel: "hotkey",
    isTruncated: false,
    state: "ready",
    tags: [pick(TAGS, i), pick(TAGS, i + 3)],
    entityRefs: [],
    aiGenerated: true,
    processLocation: "cloud",
    category: pick(CATEGORIES, i),
    summary: content.slice(0, 16),
  };
  if (organised) {
    f.formatted = `## ${pick(CATEGORIES, i)}\n\n${content}\n\n- **${pick(TAGS, i)}** 要跟进\n- 其他：${pick(BODIES, i + 2)}`;
    f.deep = { title: `${pick(CATEGORIES, i)}·${pick(TAGS, i)}`, nature: "待办", style: i % 4 === 0 ? "原味" : "认真" };
  }
  return f;
}

/** n fragments, `perDay` a day going back from today, newest first in time. */
export function makeFragments(n, perDay, now = new Date()) {
  const list = [];
  for (let i = 0; i < n; i++) {
    const day = Math.floor(i / perDay);
    const slot = i % perDay;
    const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - day, 0, 0, 0);
    d.setMinutes(Math.floor(((perDay - slot) / (perDay + 1)) * 1439));
    list.push(makeFragment(i, d.toISOString()));
  }
  return list;
}

/** The first `n` fragments edited on the service, as a delta sync brings them. */
export function makeDelta(fragments, n = 50) {
  return fragments.slice(0, n).map((f) => ({ ...f, content: f.content + "（改）", formatted: f.formatted && f.formatted + "（改）" }));
}

export function makeSnapshot(fragments) {
  return {
    rev: 10,
    savedAt: new Date().toISOString(),
    fragments,
    topics: [],
    folders: [],
    entities: [],
    entityHistories: {},
    digest: { id: "", periodStart: "", periodEnd: "", statsSummary: { total: 0, byCategory: {}, freshCount: 0 }, moodCoord: { v: 0.5, a: 0.5, confidence: 0 }, unsubscribeActionId: "", entries: [] },
    insights: [],
    ledger: { period: "", byTask: [], limit: 1, throttled: false, lastBatchLog: "" },
    memos: [],
  };
}
