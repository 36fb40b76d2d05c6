import { relativeTime } from "../../shared/time-labels";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { useSyncStatus } from "../../data/sync-status";
import { shownName } from "../topics/topic-model";
import { buildFolderTree } from "./folder-tree";
import { PendingTopics } from "./PendingTopics";
import { entryName, selectionView, useFolderSelection, type FolderSelection } from "./useFolderSelection";

const LEAD = "这是给「只记得个大概、想按印象去翻」准备的通道。你从不需要把东西放进去——记下的内容会自己回到对应的位置，越常翻的抽屉排得越靠前。";

const pad2 = (n: number) => String(n).padStart(2, "0");

function localMonthDay(capturedAt: string): string {
  const d = new Date(capturedAt);
  return Number.isNaN(d.getTime()) ? "" : `${pad2(d.getMonth() + 1)}.${pad2(d.getDate())}`;
}

function FileList({ entries, onOpen }: { entries: readonly Fragment[]; onOpen: (f: Fragment) => void }) {
  return (
    <div className="mt-4 overflow-hidden rounded-xl border border-line" data-testid="file-list">
      {entries.length ? (
        entries.map((f, i) => (
          <button
            key={f.id}
            type="button"
            data-frag-id={f.id}
            onClick={() => onOpen(f)}
            className={"flex w-full items-center gap-3 px-4 py-2 text-left text-[13px] hover:bg-brand-soft " + (i > 0 ? "border-t border-line/70" : "")}
          >
            <span className="flex-none font-mono text-[11.5px] text-ink-3">{localMonthDay(f.capturedAt)}</span>
            <span className="min-w-0 flex-1 truncate text-ink">{entryName(f, true)}</span>
            <span className="flex-none font-mono text-[11px] text-ink-3">{relativeTime(f.capturedAt)}</span>
          </button>
        ))
      ) : (
        <p className="px-4 py-6 text-center text-[13px] text-ink-3">这里暂时是空的。</p>
      )}
    </div>
  );
}

function RightColumn({ selection, tree, onOpen }: { selection: FolderSelection; tree: ReturnType<typeof buildFolderTree>; onOpen: (f: Fragment) => void }) {
  if (!selection) {
    return (
      <div className="mt-24 text-center">
        <p className="font-display text-[17px] text-ink">点开一格抽屉。</p>
        <p className="mt-2 text-[13px] text-ink-3">位置是系统给的，东西会自己回来。</p>
      </div>
    );
  }
  const view = selectionView(selection, tree, store.topics, store.fragments);
  const homes = view.compartment?.topicNames?.length ?? 0;
  return (
    <div data-testid="folder-selection">
      <div className="flex flex-wrap items-baseline gap-3">
        <h3 className="font-display text-[22px] font-semibold text-ink" data-testid="folder-title">
          {view.title}
        </h3>
        <span className="text-[12.5px] text-ink-3">{view.entries.length} 条碎片</span>
        {view.topic?.nameUserEdited && <span className="rounded-full bg-brand-soft px-2 py-px text-[11px] text-seal-ink">你改的名</span>}
        {homes > 1 && <span className="text-[12px] text-ink-3">{homes} 个主题在此安家</span>}
      </div>
      <FileList entries={view.entries} onOpen={onOpen} />
      <p className="mt-2 text-[11.5px] text-ink-3">点文件名查看记录的原文。</p>
    </div>
  );
}

/** The wide folders screen: the drawers on the left, the chosen place's files on the right. */
export function FoldersScreen({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  useSyncStatus();
  const s = useFolderSelection();
  const tree = buildFolderTree(store.folders, store.topics);
  const pool = store.fragments.filter((f) => !f.category).length;
  const sel = s.selection;
  const isSelected = (kind: "compartment" | "topic", id: string) => sel?.kind === kind && sel.id === id;

  return (
    <section aria-label="文件夹" className="flex gap-8 px-8 py-9">
      <div className="w-[340px] flex-none">
        <h2 className="font-display text-[26px] font-semibold text-ink">文件夹</h2>
        <p className="mt-1.5 text-[13px] leading-[1.7] text-ink-3">{LEAD}</p>

        <div className="mt-6 space-y-3" data-testid="drawers">
          {tree.groups.map(({ drawer, compartments }) => {
            const open = !s.collapsed.has(drawer.id);
            return (
              <div key={drawer.id} data-drawer-id={drawer.id}>
                <button type="button" aria-expanded={open} onClick={() => s.toggleDrawer(drawer.id)} className="flex w-full items-center gap-2 py-1 text-left">
                  <span className="inline-block text-[10px] text-ink-3 transition-transform duration-200" style={{ transform: open ? "rotate(0deg)" : "rotate(-90deg)" }} aria-hidden="true">
                    ▼
                  </span>
                  <span className="flex-1 font-display text-[15px] font-semibold text-ink">{drawer.displayName}</span>
                  <span className="font-mono text-[12px] text-ink-3">{drawer.recursiveCount}</span>
                </button>
                {open && (
                  <div className="ml-2 mt-1 space-y-2 border-l border-line pl-3">
                    {compartments.map(({ folder, topics }) => (
                      <div key={folder.id}>
                        <button
                          type="button"
                          data-compartment-id={folder.id}
                          aria-pressed={isSelected("compartment", folder.id)}
                          onClick={() => s.chooseCompartment(folder)}
                          className={
                            "flex w-full items-center rounded-lg border px-3 py-1.5 text-left text-[13px] " +
                            (isSelected("compartment", folder.id) ? "border-seal bg-brand-soft text-seal-ink" : "border-line text-ink hover:border-line-strong")
                          }
                        >
                          <span className="flex-1">{folder.displayName}</span>
                          <span className="font-mono text-[11.5px] text-ink-3">{folder.recursiveCount}</span>
                        </button>
                        {topics.map((t) => (
                          <button
                            key={t.id}
                            type="button"
                            aria-pressed={isSelected("topic", t.id)}
                            onClick={() => s.chooseTopic(t, folder)}
                            className={
                              "mt-0.5 flex w-full items-center rounded-md px-3 py-1 text-left text-[12.5px] " +
                              (isSelected("topic", t.id) ? "bg-brand-soft text-seal-ink" : "text-ink-2 hover:bg-brand-soft/50")
                            }
                          >
                            <span className="flex-1 truncate">{shownName(t)}</span>
                            <span className="font-mono text-[11px] text-ink-3">{t.memberCount}</span>
                          </button>
                        ))}
                      </div>
                    ))}
                  </div>
                )}
              </div>
            );
          })}
          <div className="rounded-lg border border-dashed border-line px-3 py-2 text-[12px] text-ink-3 opacity-70">第 5 个位置，留给将来常用的方向</div>
        </div>

        <PendingTopics
          topics={tree.pending}
          selected={(id) => isSelected("topic", id)}
          onChoose={(t) => s.chooseTopic(t)}
          boxClass="mt-4 rounded-xl border border-dashed border-line-strong px-3 py-2.5"
          captionClass="text-[12px] text-ink-3"
          chipClass={(on) => "rounded-full border px-2.5 py-0.5 text-[12px] " + (on ? "border-seal-ink bg-brand-soft text-seal-ink" : "border-line text-ink-2")}
        />

        <button
          type="button"
          aria-pressed={sel?.kind === "pool"}
          onClick={s.choosePool}
          className={"mt-4 flex w-full items-center rounded-lg border px-3 py-2 text-left text-[13px] " + (sel?.kind === "pool" ? "border-brand bg-brand-soft" : "border-line")}
        >
          <span className="flex-1 italic text-ink-2">未归入池</span>
          <span className="font-mono text-[12px] text-ink-3">{pool}</span>
        </button>
        <p className="mt-4 text-[11.5px] leading-[1.7] text-ink-3">抽屉是固定的四个，小格由系统安放；挂不准的主题先待归，不硬塞。</p>
      </div>
      <div className="min-w-0 flex-1">
        <RightColumn selection={sel} tree={tree} onOpen={onOpen} />
      </div>
    </section>
  );
}
