import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from "react";
import { motion } from "motion/react";
import { PageEvent } from "../data/protocol";
import type { Fragment } from "../data/records";
import { subscribe } from "../data/sync-status";
import { fullRefresh } from "../data/sync";
import { NarrowQuickSheet } from "./NarrowQuickSheet";
import { EmptyPanel } from "./EmptyPanel";
import { NarrowInsights } from "./insights/NarrowInsights";
import { SearchPalette } from "./search/SearchPalette";
import { useSearchKey } from "./search/useSearchKey";
import { NarrowStream } from "./NarrowStream";
import { NarrowDetailSheet } from "./detail/NarrowDetailSheet";
import { openedFragment, useOpenFragmentEvent } from "../shared/open-fragment";
import { NarrowToast } from "../shared/NarrowToast";
import { NarrowFoldersScreen } from "./folders/NarrowFoldersScreen";
import { NarrowTopicsScreen } from "./topics/NarrowTopicsScreen";
import { SkyCanvas } from "./SkyCanvas";
import { PlusIcon } from "../shared/icons";
import { NARROW_TABS, SCREEN_LABELS, type ScreenId } from "./screens";
import { useLateScrollbar } from "./late-scrollbar";


function TabBar({ tab, onTab }: { tab: ScreenId; onTab: (tab: ScreenId) => void }) {
  return (
    <nav
      aria-label="导航"
      className="frosted-pill fixed left-1/2 z-30 flex -translate-x-1/2 gap-1 rounded-full p-1.5"
      style={{ bottom: "calc(env(safe-area-inset-bottom, 0px) + 18px)" }}
    >
      {NARROW_TABS.map((id) => {
        const current = id === tab;
        return (
          <button
            key={id}
            type="button"
            aria-current={current ? "page" : undefined}
            onClick={() => onTab(id)}
            className={"relative rounded-full px-3.5 py-2 text-[13px] whitespace-nowrap " + (current ? "font-semibold text-cream" : "font-light text-navy-2")}
          >
            {current && (
              <motion.span
                layoutId="narrow-tab-pill"
                className="absolute inset-0 rounded-full bg-seal"
                transition={{ type: "spring", stiffness: 480, damping: 38 }}
              />
            )}
            <span className="relative">{SCREEN_LABELS[id]}</span>
          </button>
        );
      })}
    </nav>
  );
}

/**
 * The narrow layout: live sky, the current tab, the floating capture button and the tab bar.
 * `mine` is the "我的" tab, which the window root supplies from the account screens.
 */
export function NarrowShell({ mine }: { mine?: ReactNode }) {
  const [tab, setTab] = useState<ScreenId>("stream");
  const [opened, setOpened] = useState<string | null>(null);
  const open = useCallback((f: Fragment) => setOpened(f.id), []);
  useOpenFragmentEvent(setOpened);
  const [quickOpen, setQuickOpen] = useState(false);
  const [searchOpen, setSearchOpen] = useState(false);
  const column = useRef<HTMLDivElement>(null);
  const lateScrollbar = useLateScrollbar(column);
  const closeSearch = useCallback(() => setSearchOpen(false), []);
  const openFromSearch = useCallback((f: Fragment) => {
    setSearchOpen(false);
    setOpened(f.id);
  }, []);
  useSearchKey(useCallback(() => setSearchOpen(true), []));
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  useEffect(() => {
    const onSearch = () => setSearchOpen(true);
    window.addEventListener(PageEvent.search, onSearch);
    const unsubscribe = subscribe(() => redraw());
    let live = true;
    void fullRefresh().then(() => live && redraw());
    return () => {
      live = false;
      window.removeEventListener(PageEvent.search, onSearch);
      unsubscribe();
    };
  }, []);

  return (
    <div className="relative h-full" data-layout="narrow">
      <SkyCanvas />
      <div
        ref={column}
        className="relative z-10 h-full overflow-y-auto"
        data-scroll="content"
        data-scrollbar={lateScrollbar}
        style={{ paddingBottom: 132, background: tab === "stream" ? "transparent" : "var(--color-paper)" }}
      >
        {tab === "stream" ? (
          <NarrowStream onOpen={open} />
        ) : tab === "topics" ? (
          <NarrowTopicsScreen onOpen={open} />
        ) : tab === "folders" ? (
          <NarrowFoldersScreen onOpen={open} />
        ) : tab === "insights" ? (
          <NarrowInsights onOpen={open} />
        ) : tab === "me" && mine ? (
          mine
        ) : (
          <EmptyPanel screen={tab} />
        )}
      </div>
      <button
        type="button"
        onClick={() => setQuickOpen(true)}
        className="fixed z-30 flex h-14 items-center gap-1.5 rounded-full bg-seal pr-5 pl-4 text-[15px] font-semibold text-cream shadow-[0_14px_30px_-12px_rgba(120,30,20,.6)]"
        style={{ right: 16, bottom: "calc(env(safe-area-inset-bottom, 0px) + 92px)" }}
      >
        <PlusIcon size={22} />
        扔一条
      </button>
      <TabBar tab={tab} onTab={setTab} />
      <NarrowQuickSheet open={quickOpen} onClose={() => setQuickOpen(false)} />
      <NarrowDetailSheet fragment={openedFragment(opened)} onClose={() => setOpened(null)} />
      <SearchPalette open={searchOpen} onClose={closeSearch} onOpen={openFromSearch} />
      <NarrowToast />
    </div>
  );
}
