// The screens of the main window and where each layout shows them.

export type ScreenId = "stream" | "search" | "topics" | "folders" | "entities" | "digest" | "insights" | "settings" | "me";

export const SCREEN_LABELS: Record<ScreenId, string> = {
  stream: "时间流",
  search: "检索",
  topics: "主题",
  folders: "文件夹",
  entities: "实体",
  digest: "每周回礼",
  insights: "洞察",
  settings: "设置",
  me: "我的",
};

/** The wide sidebar's navigation, in order. */
export const WIDE_NAV: readonly ScreenId[] = ["stream", "search", "topics", "folders", "entities", "digest", "insights", "settings"];

/** The narrow tab bar, in order. */
export const NARROW_TABS: readonly ScreenId[] = ["stream", "topics", "folders", "insights", "me"];

/** Immersive screens sit straight on the page; the others in a panel. */
export function isImmersive(screen: ScreenId): boolean {
  return screen === "stream" || screen === "digest";
}

/** The narrow layout's media condition: 767 px and narrower. */
export const NARROW_QUERY = "(max-width: 767px)";
