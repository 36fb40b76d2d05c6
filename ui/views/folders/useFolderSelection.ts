import { useState } from "react";
import type { Folder, Fragment, Topic } from "../../data/records";
import { reportFolderUsage } from "../../data/service";
import { firstChars } from "../../shared/source-link";
import { fragmentsInCategory, shownName } from "../topics/topic-model";
import { compartmentEntries, poolEntries, usageReports, type FolderTree, type UsageReport } from "./folder-tree";

export type FolderSelection = { kind: "compartment"; id: string } | { kind: "topic"; id: string } | { kind: "pool" } | null;

const sameSelection = (a: FolderSelection, b: FolderSelection) =>
  a?.kind === b?.kind && (a === null || a.kind === "pool" || a.id === (b as { id: string }).id);

function send(reports: UsageReport[]): void {
  for (const [id, kind] of reports) reportFolderUsage(id, kind);
}

/** The selection and the closed drawers of a folders screen, with the usage reports each choice sends. */
export function useFolderSelection() {
  const [selection, setSelection] = useState<FolderSelection>(null);
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(new Set());
  // Choosing the selected item again clears the selection.
  const toggle = (next: FolderSelection) => setSelection((s) => (sameSelection(s, next) ? null : next));
  return {
    selection,
    collapsed,
    toggleDrawer(id: string) {
      setCollapsed((s) => {
        const next = new Set(s);
        if (!next.delete(id)) next.add(id);
        return next;
      });
      send(usageReports({ drawer: id }));
    },
    chooseCompartment(compartment: Folder) {
      toggle({ kind: "compartment", id: compartment.id });
      send(usageReports({ compartment }));
    },
    /** A topic chosen inside a compartment reports it; a pending topic reports nothing. */
    chooseTopic(topic: Topic, inCompartment?: Folder) {
      toggle({ kind: "topic", id: topic.id });
      if (inCompartment) send(usageReports({ topicIn: inCompartment }));
    },
    choosePool() {
      toggle({ kind: "pool" });
    },
  };
}

export interface SelectionView {
  title: string;
  entries: Fragment[];
  topic?: Topic;
  compartment?: Folder;
}

/** What the right column shows for a selection; a selection that is gone shows an empty title and list. */
export function selectionView(
  selection: Exclude<FolderSelection, null>,
  tree: FolderTree,
  topics: readonly Topic[],
  fragments: readonly Fragment[],
): SelectionView {
  if (selection.kind === "pool") return { title: "未归入池", entries: poolEntries(fragments) };
  if (selection.kind === "topic") {
    const topic = topics.find((t) => t.id === selection.id);
    return topic ? { title: shownName(topic), entries: fragmentsInCategory(fragments, topic.name), topic } : { title: "", entries: [] };
  }
  const compartment = tree.compartment(selection.id);
  if (!compartment) return { title: "", entries: [] };
  const drawer = tree.drawerOf(compartment);
  return {
    title: `${drawer?.displayName ?? ""} · ${compartment.displayName}`,
    entries: compartmentEntries(tree, compartment.id, fragments),
    compartment,
  };
}

/** A file row's name: the title, else the first 14 characters of the summary or the content. */
export function entryName(f: Fragment, useSummary: boolean): string {
  return f.title || firstChars((useSummary && f.summary) || f.content, 14);
}
