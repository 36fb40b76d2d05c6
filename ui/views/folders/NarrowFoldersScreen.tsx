import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { PaperHeader } from "../../shared/NarrowHeader";
import { shownName } from "../topics/topic-model";
import { buildFolderTree } from "./folder-tree";
import { PendingTopics } from "./PendingTopics";
import { entryName, selectionView, useFolderSelection } from "./useFolderSelection";

const card = "mx-4 mt-3 overflow-hidden rounded-2xl bg-white/85 text-[#1d2a44] shadow-[0_8px_22px_-14px_rgba(14,30,60,.5)]";

/** The narrow folders tab: one card per drawer, the waiting topics, and the chosen place's files. */
export function NarrowFoldersScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  const s = useFolderSelection();
  const tree = buildFolderTree(store.folders, store.topics);
  const sel = s.selection;
  const isSelected = (kind: "compartment" | "topic", id: string) => sel?.kind === kind && sel.id === id;
  const view = sel && sel.kind !== "pool" ? selectionView(sel, tree, store.topics, store.fragments) : null;
  const topicChip = (active: boolean) =>
    "rounded-full px-2.5 py-0.5 text-[12px] " + (active ? "border border-[#1e3a6e] text-[#1e3a6e]" : "border border-transparent bg-white text-[#2d3d5c]");

  return (
    <section aria-label="文件夹" data-testid="narrow-folders">
      <PaperHeader title="文件夹" sub="静区 · 四格大抽屉" />
      {tree.groups.map(({ drawer, compartments }) => {
        const open = !s.collapsed.has(drawer.id);
        return (
          <div key={drawer.id} className={card} data-drawer-id={drawer.id}>
            <button type="button" aria-expanded={open} onClick={() => s.toggleDrawer(drawer.id)} className="flex w-full items-center gap-2 px-4 py-3 text-left">
              <span className="flex-1 font-display text-[15.5px] font-semibold">{drawer.displayName}</span>
              <span className="font-mono text-[12px] text-[#55607a]">{drawer.recursiveCount}</span>
              <span className="inline-block text-[12px] text-[#55607a] transition-transform duration-200" style={{ transform: open ? "rotate(90deg)" : "none" }} aria-hidden="true">
                ›
              </span>
            </button>
            {open && (
              <div className="space-y-2 px-3 pb-3">
                {compartments.map(({ folder, topics }) => (
                  <div key={folder.id} className="rounded-xl bg-[#eef2f8] px-2.5 py-2">
                    <button
                      type="button"
                      data-compartment-id={folder.id}
                      aria-pressed={isSelected("compartment", folder.id)}
                      onClick={() => s.chooseCompartment(folder)}
                      className={"flex w-full items-center text-left text-[13.5px] " + (isSelected("compartment", folder.id) ? "font-semibold text-[#0f2350]" : "text-[#2d3d5c]")}
                    >
                      <span className="flex-1">{folder.displayName}</span>
                      <span className="font-mono text-[11.5px]">{folder.recursiveCount}</span>
                    </button>
                    {topics.length > 0 && (
                      <div className="mt-1.5 flex flex-wrap gap-1.5">
                        {topics.map((t) => (
                          <button key={t.id} type="button" aria-pressed={isSelected("topic", t.id)} onClick={() => s.chooseTopic(t, folder)} className={topicChip(isSelected("topic", t.id))}>
                            {shownName(t)} {t.memberCount}
                          </button>
                        ))}
                      </div>
                    )}
                  </div>
                ))}
              </div>
            )}
          </div>
        );
      })}
      <PendingTopics
        topics={tree.pending}
        selected={(id) => isSelected("topic", id)}
        onChoose={(t) => s.chooseTopic(t)}
        boxClass="mx-4 mt-3 rounded-2xl border border-dashed border-[#1e3a6e]/30 px-4 py-3"
        captionClass="text-[12px] text-[#55607a]"
        chipClass={topicChip}
      />
      {store.folders.length === 0 && <p className="mx-5 mt-6 text-[13px] text-navy-2">记下的内容有了类别，会自己回到对应的位置。</p>}
      {view && (
        <section className="mx-4 mt-5">
          <h2 className="font-display text-[16px] font-semibold text-navy">{view.title} · 文件</h2>
          <div className="mt-2 overflow-hidden rounded-xl border border-[#1e3a6e]/15 bg-white/85">
            {view.entries.length ? (
              view.entries.map((f, i) => (
                <button
                  key={f.id}
                  type="button"
                  data-frag-id={f.id}
                  onClick={() => onOpen(f)}
                  className={"flex w-full items-center gap-3 px-3.5 py-2 text-left text-[13px] text-[#1d2a44] " + (i > 0 ? "border-t border-[#1e3a6e]/10" : "")}
                >
                  <span className="min-w-0 flex-1 truncate">{entryName(f, false)}</span>
                  <span className="font-mono text-[11px] text-[#55607a]">{String(f.capturedAt ?? "").slice(5, 10)}</span>
                </button>
              ))
            ) : (
              <p className="px-4 py-5 text-center text-[13px] text-[#55607a]">空的。</p>
            )}
          </div>
        </section>
      )}
    </section>
  );
}
