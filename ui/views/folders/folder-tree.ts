// The folder tree built from the store's folders and topics on every draw:
// drawers in usage order, their compartments, the topics mounted in each and
// the topics that wait for a place.

import type { Folder, Fragment, Topic } from "../../data/records";
import { newestFirst } from "../topics/topic-model";

export interface CompartmentNode {
  folder: Folder;
  topics: Topic[];
}

export interface DrawerGroup {
  drawer: Folder;
  compartments: CompartmentNode[];
}

export interface FolderTree {
  groups: DrawerGroup[];
  pending: Topic[];
  compartment(id: string): Folder | undefined;
  drawerOf(compartment: Folder): Folder | undefined;
  /** The compartment's topics as listed in its group; none when it belongs to no group. */
  topicsOf(compartmentId: string): Topic[];
}

const num = (n: unknown) => (typeof n === "number" && Number.isFinite(n) ? n : 0);

/** Higher usage first; equal scores by lower order index. */
export function byUsage(a: Folder, b: Folder): number {
  return num(b.usageScore) - num(a.usageScore) || num(a.orderIndex) - num(b.orderIndex);
}

/** Largest first; equal counts by name in locale order. */
export function byMembers(a: Topic, b: Topic): number {
  return num(b.memberCount) - num(a.memberCount) || String(a.name).localeCompare(String(b.name));
}

export function mountedIn(topic: Topic, compartment: Folder): boolean {
  if (topic.mountedFolderId) return topic.mountedFolderId === compartment.id;
  return Array.isArray(compartment.topicNames) && compartment.topicNames.includes(topic.name);
}

export function buildFolderTree(folders: readonly Folder[], topics: readonly Topic[]): FolderTree {
  const compartments = folders.filter((f) => f.depth === 2);
  const groups: DrawerGroup[] = folders
    .filter((f) => f.depth === 1)
    .sort(byUsage)
    .map((drawer) => ({
      drawer,
      compartments: compartments
        .filter((c) => c.parentId === drawer.id)
        .sort(byUsage)
        .map((folder) => ({ folder, topics: topics.filter((t) => mountedIn(t, folder)).sort(byMembers) })),
    }));
  const placed = new Set<string>();
  const byId = new Map<string, CompartmentNode>();
  for (const g of groups)
    for (const node of g.compartments) {
      byId.set(node.folder.id, node);
      for (const t of node.topics) placed.add(t.name);
    }
  return {
    groups,
    pending: topics.filter((t) => !placed.has(t.name)).sort(byMembers),
    compartment: (id) => compartments.find((c) => c.id === id),
    drawerOf: (c) => folders.find((f) => f.id === c.parentId && f.depth === 1),
    topicsOf: (id) => byId.get(id)?.topics ?? [],
  };
}

/** Fragments of the compartment's topics, newest first. */
export function compartmentEntries(tree: FolderTree, compartmentId: string, fragments: readonly Fragment[]): Fragment[] {
  const names = new Set(tree.topicsOf(compartmentId).map((t) => t.name));
  return newestFirst(fragments.filter((f) => !!f.category && names.has(f.category)));
}

/** Fragments without a category, newest first. */
export function poolEntries(fragments: readonly Fragment[]): Fragment[] {
  return newestFirst(fragments.filter((f) => !f.category));
}

export type UsageKind = "view" | "open";
export type UsageReport = [folderId: string, kind: UsageKind];

/**
 * The reports one action sends, in order: a drawer opened or closed reports
 * itself; a compartment chosen or unchosen reports itself and then its drawer;
 * a topic inside a compartment reports "open" for both.
 */
export function usageReports(
  action: { drawer: string } | { compartment: Folder } | { topicIn: Folder },
): UsageReport[] {
  if ("drawer" in action) return [[action.drawer, "view"]];
  if ("compartment" in action) return [[action.compartment.id, "view"], [action.compartment.parentId, "view"]];
  return [[action.topicIn.id, "open"], [action.topicIn.parentId, "open"]];
}
