import { useCallback, useEffect, useRef, useState } from "react";
import { createCapture } from "../../data/outbox";
import type { CombItem, Fragment } from "../../data/records";
import { addCombItem, deleteCombItem, fetchComb, updateCombItem } from "../../data/service";
import { useMediaQuery } from "../../shared/useNow";
import { CombNotice, useNotice } from "./CombNotice";
import { PileCard } from "./PileCard";
import { CombText } from "./CombText";
import { FREE_PILE_TITLE, nextStatus, progress, quoteTextOf, renamedTitle, splitOffText, type Candidate } from "./comb-model";

export const FLASH_MS = 1000;

/** The comb worksheet of one fragment: the text to mark on one side, its piles on the other. */
export function CombScreen({ fragment, onBack }: { fragment: Fragment; onBack: () => void }) {
  const [items, setItems] = useState<CombItem[] | null>(null);
  const [flashed, setFlashed] = useState<string | null>(null);
  const { notice, say } = useNotice();
  const cards = useRef(new Map<string, HTMLElement>());
  const flashTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const wide = useMediaQuery("(min-width: 1024px)");
  const id = fragment.id;

  useEffect(() => {
    let live = true;
    setItems(null);
    fetchComb(id).then(
      (list) => live && setItems(Array.isArray(list) ? list : []),
      () => live && setItems([]),
    );
    return () => {
      live = false;
    };
  }, [id]);
  useEffect(() => () => clearTimeout(flashTimer.current), []);

  const flash = useCallback((itemId: string) => {
    setFlashed(itemId);
    clearTimeout(flashTimer.current);
    flashTimer.current = setTimeout(() => setFlashed(null), FLASH_MS);
  }, []);
  const change = (itemId: string, update: (item: CombItem) => CombItem) =>
    setItems((list) => list && list.map((i) => (i.id === itemId ? update(i) : i)));

  const markPassage = async (c: Extract<Candidate, { kind: "ok" }>) => {
    try {
      const item = await addCombItem(id, { quoteStart: c.start, quoteEnd: c.end, quoteText: quoteTextOf(c.text) });
      setItems((list) => [item, ...(list ?? [])]);
      flash(item.id);
    } catch {
      say("没立成，网络问题稍后再试");
    }
  };
  const addFree = async () => {
    try {
      const item = await addCombItem(id, { free: true, title: FREE_PILE_TITLE });
      setItems((list) => [item, ...(list ?? [])]);
    } catch {
      say("没建成，稍后再试");
    }
  };
  const cycle = (item: CombItem) => {
    const before = item.status;
    const status = nextStatus(before);
    change(item.id, (i) => ({ ...i, status }));
    updateCombItem(id, item.id, { status }).catch(() => change(item.id, (i) => ({ ...i, status: before })));
  };
  const rename = (item: CombItem, typed: string) => {
    const title = renamedTitle(item.title, typed);
    if (title === null) return;
    change(item.id, (i) => ({ ...i, title }));
    updateCombItem(id, item.id, { title }).catch(() => {});
  };
  const remove = (item: CombItem) => {
    setItems((list) => list && list.filter((i) => i.id !== item.id));
    deleteCombItem(id, item.id).catch(() => {});
  };
  const spawn = (item: CombItem) => {
    createCapture(splitOffText(fragment, item));
    change(item.id, (i) => ({ ...i, spawned: true }));
    say("已拆出为新碎片，在时间流里");
    updateCombItem(id, item.id, { spawned: true }).catch(() => {});
  };
  const showPile = (itemId: string) => {
    cards.current.get(itemId)?.scrollIntoView({ behavior: "smooth", block: "center" });
    flash(itemId);
  };

  const { done, total } = progress(items ?? []);
  return (
    <div className="flex min-h-0 flex-1 flex-col" data-testid="comb">
      <div className="flex flex-none items-center gap-3 px-5 pb-2 select-none">
        <button type="button" onClick={onBack} className="text-[12.5px] text-ink-2 hover:text-seal-ink">
          ← 返回阅读
        </button>
        <span className="font-mono text-[11px] text-ink-3" data-testid="comb-progress">
          已想清 {done}/{total}
        </span>
        <span className="ml-auto h-[3px] w-24 overflow-hidden rounded-full bg-line" aria-hidden="true">
          <span className="block h-full bg-seal transition-[width]" data-testid="comb-bar" style={{ width: total ? `${(done / total) * 100}%` : 0 }} />
        </span>
      </div>
      <p className="flex-none px-5 pb-3 text-[12px] text-seal-ink select-none">
        在左边原文里划选一段立为小堆；点状态章循环：待梳理 → 在想 → 已想清。想清了可拆成一条新碎片。
      </p>
      <div className={"min-h-0 flex-1 overflow-y-auto px-5 pb-6 " + (wide ? "flex items-start gap-5" : "flex flex-col gap-5")}>
        <CombText fragment={fragment} items={items ?? []} flashed={flashed} onMark={markPassage} onOverlap={() => say("这段已经有小堆了")} onClear={() => say("")} onQuote={showPile} />
        <section className={wide ? "w-[340px] flex-none" : ""} aria-label="小堆" data-testid="piles">
          <div className="mb-2 flex items-center justify-between select-none">
            <span className="text-[11.5px] tracking-[0.3em] text-ink-3">小 堆</span>
            <button type="button" onClick={() => void addFree()} className="text-[12px] text-seal-ink hover:underline">
              + 凭空建堆
            </button>
          </div>
          {items === null ? (
            <p className="text-[12.5px] text-ink-3">读小堆…</p>
          ) : items.length === 0 ? (
            <p className="text-[12.5px] text-ink-3">
              还没有小堆
              <br />
              在左边原文里划选一段试试
            </p>
          ) : (
            <div className="flex flex-col gap-3">
              {items.map((item) => (
                <PileCard
                  key={item.id}
                  fragmentId={id}
                  item={item}
                  flashed={flashed === item.id}
                  cardRef={(el) => (el ? cards.current.set(item.id, el) : cards.current.delete(item.id))}
                  onCycle={() => cycle(item)}
                  onRename={(typed) => rename(item, typed)}
                  onRemove={() => remove(item)}
                  onSpawn={() => spawn(item)}
                  onThoughts={(update) => change(item.id, (i) => ({ ...i, thoughts: update(i.thoughts ?? []) }))}
                />
              ))}
            </div>
          )}
        </section>
      </div>
      <CombNotice text={notice} />
    </div>
  );
}
