import { describe, expect, it } from "vitest";
import type { Folder, Topic } from "../../data/records";
import { fragment } from "../../data/testing/fixtures";
import { buildFolderTree, compartmentEntries, poolEntries, usageReports } from "./folder-tree";

const drawer = (id: string, usageScore: number, orderIndex: number): Folder => ({
  id, name: id, displayName: id, depth: 1, parentId: "", usageScore, orderIndex, recursiveCount: 0,
});
const compartment = (id: string, parentId: string, over: Partial<Folder> = {}): Folder => ({
  id, name: id, displayName: id, depth: 2, parentId, usageScore: 0, orderIndex: 0, recursiveCount: 0, topicNames: [], ...over,
});
const topic = (id: string, name: string, memberCount: number, mountedFolderId?: string): Topic => ({
  id, name, memberCount, mountedFolderId, nameUserEdited: false, namingBasis: [], lastActiveAt: "", events: [],
});

// Two drawers with the same score, a compartment whose drawer is gone.
const folders: Folder[] = [
  drawer("d-b", 2, 1),
  drawer("d-a", 2, 0),
  drawer("d-top", 5, 3),
  compartment("c-1", "d-a", { usageScore: 0, orderIndex: 1, topicNames: ["工作", "会议"] }),
  compartment("c-2", "d-a", { usageScore: 1, orderIndex: 2, topicNames: ["会议", "阅读"] }),
  compartment("c-orphan", "d-gone", { topicNames: ["孤儿"] }),
];
const topics: Topic[] = [
  topic("t-work", "工作", 4),
  topic("t-meet", "会议", 4),
  topic("t-read", "阅读", 9, "c-1"),
  topic("t-orphan", "孤儿", 2),
  topic("t-own", "自己起的", 3),
  topic("t-lost", "丢了", 7, "c-orphan"),
];
const tree = buildFolderTree(folders, topics);
const names = (list: Topic[]) => list.map((t) => t.name);

describe("the folder tree", () => {
  it("orders drawers and compartments by usage, equal scores by the lower order index", () => {
    expect(tree.groups.map((g) => g.drawer.id)).toEqual(["d-top", "d-a", "d-b"]);
    expect(tree.groups[1].compartments.map((c) => c.folder.id)).toEqual(["c-2", "c-1"]);
  });

  it("mounts a topic by its folder id only, else by the names a compartment lists", () => {
    const c1 = tree.topicsOf("c-1");
    const c2 = tree.topicsOf("c-2");
    // 阅读 says c-1 although c-2 lists its name; 会议 stands in both lists and shows under both.
    expect(names(c1)).toEqual(["阅读", "会议", "工作"]);
    expect(names(c2)).toEqual(["会议"]);
  });

  it("orders topics by size, equal sizes by name in locale order", () => {
    expect(names(tree.topicsOf("c-1")).slice(1)).toEqual(["会议", "工作"].sort((a, b) => a.localeCompare(b)));
  });

  it("keeps topics without a place, and those of a drawerless compartment, waiting", () => {
    expect(names(tree.pending)).toEqual(["丢了", "自己起的", "孤儿"]);
  });

  it("knows a compartment whose drawer is gone but neither draws it nor gives it topics", () => {
    expect(tree.compartment("c-orphan")?.id).toBe("c-orphan");
    expect(tree.drawerOf(tree.compartment("c-orphan")!)).toBeUndefined();
    expect(tree.topicsOf("c-orphan")).toEqual([]);
    expect(tree.groups.flatMap((g) => g.compartments.map((c) => c.folder.id))).not.toContain("c-orphan");
    expect(tree.compartment("d-a")).toBeUndefined();
  });

  it("lists a compartment's entries by its topics' names and the pool by the missing category, newest first", () => {
    const list = [
      fragment("old", { category: "阅读", capturedAt: "2026-03-01T08:00:00.000Z" }),
      fragment("new", { category: "会议", capturedAt: "2026-03-05T08:00:00.000Z" }),
      fragment("elsewhere", { category: "生活", capturedAt: "2026-03-06T08:00:00.000Z" }),
      fragment("none", { category: "", capturedAt: "2026-03-02T08:00:00.000Z" }),
      fragment("absent", { capturedAt: "2026-03-03T08:00:00.000Z" }),
    ];
    expect(compartmentEntries(tree, "c-1", list).map((f) => f.id)).toEqual(["new", "old"]);
    expect(poolEntries(list).map((f) => f.id)).toEqual(["absent", "none"]);
  });
});

describe("usage reports", () => {
  const c = compartment("c-2", "d-a");
  it.each([
    ["a drawer opened or closed", { drawer: "d-a" }, [["d-a", "view"]]],
    ["a compartment chosen: compartment, then drawer", { compartment: c }, [["c-2", "view"], ["d-a", "view"]]],
    ["a topic in a compartment: open for both", { topicIn: c }, [["c-2", "open"], ["d-a", "open"]]],
  ] as const)("%s", (_name, action, reports) => {
    expect(usageReports(action)).toEqual(reports);
  });
});
