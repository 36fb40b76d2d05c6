import { useEffect, useMemo, useState } from "react";
import { AnimatePresence, motion } from "motion/react";
import { isPlaceholderId, type Fragment } from "../../data/records";
import type { Correction } from "../../data/service";
import { store } from "../../data/store";
import { sheetKey, useLiveFragment } from "../../shared/open-fragment";
import { CombScreen } from "../comb/CombScreen";
import { useReducedMotion } from "../../shared/useNow";
import { ActionBar } from "./ActionBar";
import { ImageViewer, MergeGroup, Provenance, RelatedList, SheetAttachments, SheetText, StepList } from "./SheetSections";
import { Understanding } from "./Understanding";
import { captureLine, mergeGroupOf, relatedFragments, systemSteps } from "./detail-model";
import { deleteFromSheet, hangUp, sendCorrection, splitGroup } from "./sheet-actions";

/** Archives (true) or brings back (false) a fragment; resolves to whether the service confirmed it. */
export type ArchiveHandler = (fragmentId: string, archived: boolean) => Promise<boolean>;

interface DetailSheetProps {
  fragment: Fragment | null | undefined;
  onClose: () => void;
  onArchive?: ArchiveHandler;
}

const EASE = [0.22, 1, 0.36, 1] as const;
export const SHEET_WIDTH = 400;
export const COMB_SHEET_WIDTH = 880;

/** The wide layout's sheet at the right edge: read, correct, hang up, archive, delete, comb. */
export function DetailSheet({ fragment, onClose, onArchive }: DetailSheetProps) {
  const reduced = useReducedMotion();
  return (
    <AnimatePresence>
      {fragment && (
        <motion.div key="dim" className="fixed inset-0 z-40 bg-black/30" onClick={onClose} initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} transition={{ duration: 0.2 }} />
      )}
      {fragment && (
        <motion.div
          key={sheetKey(fragment)}
          initial={{ opacity: 0, x: reduced ? 0 : 40 }}
          animate={{ opacity: 1, x: 0 }}
          exit={{ opacity: 0, x: reduced ? 0 : 40 }}
          transition={{ duration: 0.32, ease: EASE }}
          className="fixed top-4 right-4 bottom-4 z-50 max-w-[94vw]"
        >
          {/* Keyed by id: another fragment gets a fresh sheet with its own state. */}
          <SheetBody key={sheetKey(fragment)} fragment={fragment} onClose={onClose} onArchive={onArchive} />
        </motion.div>
      )}
    </AnimatePresence>
  );
}

function SheetBody({ fragment: opened, onClose, onArchive }: { fragment: Fragment; onClose: () => void; onArchive?: ArchiveHandler }) {
  const fragment = useLiveFragment(opened);
  const [combing, setCombing] = useState(false);
  const [viewing, setViewing] = useState<string | null>(null);
  const [split, setSplit] = useState(false);
  const [archivedLabel, setArchivedLabel] = useState<boolean | null>(null);

  // Worked out once, when the sheet opens.
  const [group, related] = useMemo(
    () => [mergeGroupOf(fragment, store.fragments), relatedFragments(fragment, store.fragments)],
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per opened fragment, not per sync
    [fragment.id],
  );

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented || e.isComposing || e.keyCode === 229) return;
      if (viewing) setViewing(null);
      else onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [viewing, onClose]);

  const send = (c: Correction) => sendCorrection(fragment, c);
  const archived = archivedLabel ?? fragment.state === "archived";
  const changeArchive = (to: boolean) => {
    if (!onArchive) return;
    setArchivedLabel(to);
    // The label says what the service holds: a refusal puts it back.
    void onArchive(fragment.id, to).then((ok) => setArchivedLabel(ok ? null : !to));
  };
  const canArchive = onArchive && fragment.state !== "processing";
  const stored = !isPlaceholderId(fragment.id);

  return (
    <div
      role="dialog"
      aria-label="碎片详情"
      data-testid="detail-sheet"
      data-comb={combing ? "on" : undefined}
      className="flex h-full flex-col overflow-hidden rounded-[18px] border border-panel-edge bg-panel text-ink shadow-2xl transition-[width] duration-300"
      style={{ width: combing ? 880 : 400, maxWidth: "94vw" }}
    >
      <header className="flex flex-none items-center justify-between px-5 pt-4 pb-2 select-none">
        <span className="font-mono text-[11.5px] text-ink-3">{captureLine(fragment.capturedAt)}</span>
        <button type="button" onClick={onClose} className="text-[12.5px] text-ink-3 hover:text-ink">
          关闭
        </button>
      </header>
      {combing ? (
        <CombScreen fragment={fragment} onBack={() => setCombing(false)} />
      ) : (
        <>
          <div className="min-h-0 flex-1 overflow-y-auto px-5 pb-6" data-testid="sheet-body">
            <SheetText fragment={fragment} />
            <SheetAttachments fragment={fragment} onView={setViewing} />
            <Understanding fragment={fragment} send={send} />
            <StepList steps={systemSteps(fragment, split ? 1 : group.length)} />
            <MergeGroup
              members={group}
              split={split}
              onSplit={() => {
                setSplit(true);
                // What the confirmation says must hold: a refused split shows the group again.
                void splitGroup(fragment).then((ok) => ok || setSplit(false));
              }}
            />
            <RelatedList related={related} />
            <Provenance fragment={fragment} />
          </div>
          <ActionBar
            onComb={stored ? () => setCombing(true) : undefined}
            onHangUp={stored ? () => hangUp(fragment, true).then((memo) => memo !== null) : undefined}
            archive={canArchive ? { archived, onArchive: () => changeArchive(true), onUnarchive: () => changeArchive(false) } : undefined}
            onDelete={() => {
              onClose();
              deleteFromSheet(fragment);
            }}
          />
        </>
      )}
      <AnimatePresence>{viewing && <ImageViewer url={viewing} onClose={() => setViewing(null)} />}</AnimatePresence>
    </div>
  );
}
