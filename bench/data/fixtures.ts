// 2,000 realistic fragments: Chinese notes of mixed length with tags,
// summaries, formatted text, entity references and the odd image.
import type { Fragment } from "../../ui/data/records";

const SUBJECTS = ["王总", "小李", "产品组", "妈妈", "房东", "设计师", "老张", "客户", "我", "团队"];
const ACTIONS = [
  "明天下午三点开会讨论预算",
  "提醒我周五之前交季度报告",
  "想到一个新功能：语音速记自动分段",
  "读完《置身事内》第三章，地方财政那段值得再看",
  "周末去宜家看书架，顺便买猫粮",
  "下周二体检，前一天晚上不要吃东西",
  "把合同里第七条的违约金改成百分之五",
  "跑步五公里，配速比上周快了二十秒",
  "灵感：用时间轴展示一个人的想法变化",
  "给爸爸打电话问问他的腰好些没有",
  "项目延期的风险要提前和客户沟通",
  "咖啡豆快用完了，换一家烘焙店试试",
];
const DETAILS = [
  "顺便确认一下会议室和投影仪。",
  "这件事已经拖了两周，不能再拖了。",
  "记得带上笔记本电脑和充电器。",
  "如果下雨就改到室内。",
  "预算上限大概是三千块。",
  "需要先问清楚对方的想法，再决定。",
  "可以参考去年同期的数据做对比。",
  "",
];
const TAGS = ["工作", "生活", "读书", "健康", "灵感", "家庭", "财务", "待办", "项目", "学习", "购物", "运动"];
const CATEGORIES = ["工作安排", "读书笔记", "生活琐事", "健康运动", "产品灵感", "家人朋友"];

function prng(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

export function makeFragments(count = 2000, seed = 42): Fragment[] {
  const rand = prng(seed);
  const pick = <T>(list: T[]) => list[Math.floor(rand() * list.length)];
  const start = Date.parse("2025-06-01T08:00:00.000Z");
  const out: Fragment[] = [];
  for (let i = 0; i < count; i++) {
    const sentences = 1 + Math.floor(rand() * 4);
    const parts: string[] = [];
    for (let k = 0; k < sentences; k++) parts.push(`${pick(SUBJECTS)}：${pick(ACTIONS)}。${pick(DETAILS)}`);
    const content = parts.join("");
    const tags = [...new Set(Array.from({ length: 1 + Math.floor(rand() * 3) }, () => pick(TAGS)))];
    const capturedAt = new Date(start + i * 3 * 3600_000 + Math.floor(rand() * 3600_000)).toISOString();
    const id = "f" + (100000 + i).toString(36) + Math.floor(rand() * 1e9).toString(36);
    const f: Fragment = {
      id,
      clientId: "c" + Date.parse(capturedAt).toString(36) + i.toString(36).padStart(8, "0"),
      content,
      contentHash: Math.floor(rand() * 2 ** 52).toString(16).padStart(32, "0"),
      mediaType: rand() < 0.08 ? "image" : "text",
      capturedAt,
      ingestedAt: capturedAt,
      channel: "hotkey",
      isTruncated: false,
      originalLength: content.length,
      state: "ready",
      tags,
      entityRefs: Array.from({ length: Math.floor(rand() * 3) }, () => "e" + Math.floor(rand() * 80)),
      aiGenerated: true,
      processLocation: "cloud",
      modelVersion: "rule-engine-v1",
      promptVersion: "p3",
      formatted: "## " + pick(ACTIONS).slice(0, 10) + "\n\n" + parts.map((p) => "- " + p).join("\n") + "\n\n**" + pick(DETAILS) + "**",
      title: pick(ACTIONS).slice(0, 12),
      category: pick(CATEGORIES),
      summary: pick(ACTIONS).slice(0, 16),
      contextDesc: rand() < 0.3 ? "在地铁上随手记下" : undefined,
      deep: rand() < 0.5 ? { title: pick(ACTIONS).slice(0, 8), nature: "计划", style: pick(["幽默", "原味", "温和"]), memoSuppressed: false } : undefined,
    };
    if (f.mediaType === "image") {
      f.attachments = [{ id: "m" + i, kind: "image", url: `http://127.0.0.1:47780/media/m${i}?exp=1767225600&sig=${"a".repeat(43)}` }];
    }
    out.push(f);
  }
  // As they would arrive from the service: parsed JSON, no undefined members.
  return JSON.parse(JSON.stringify(out));
}

/** Queries a user would type: frequent words, a tag, rare words and misses. */
export const QUERIES = ["开会", "猫粮", "工作", "置身事内", "违约金", "配速", "体检", "不存在的词", "Q3", "的"];
