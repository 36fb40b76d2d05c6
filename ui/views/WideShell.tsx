import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { clockText } from "../shared/time-labels";
import { LocalStore, Keys } from "../data/local-store";
import { APP_VERSION, BUILD_STAMP } from "../data/store";
import { fetchAppVersion } from "../data/service";
import { signOutAndReload } from "../shared/sign-out";
import { SkyBackdrop } from "../shared/SkyBackdrop";
import { MagnifierIcon } from "../shared/icons";
import { skyNameNow } from "./sky";
import { SCREEN_LABELS, WIDE_NAV, type ScreenId } from "./screens";
import { useNow } from "../shared/useNow";
import { searchKeyHint } from "./search/search-model";
import { useSearchKey } from "./search/useSearchKey";
import { useLateScrollbar } from "./late-scrollbar";

interface WideShellProps {
  screen: ScreenId;
  navigate: (screen: ScreenId) => void;
  immersive: boolean;
  children: ReactNode;
}

type VersionCheck = "pending" | "failed" | "latest" | "outdated";

function useVersionCheck(): VersionCheck {
  const [check, setCheck] = useState<VersionCheck>("pending");
  useEffect(() => {
    let live = true;
    void fetchAppVersion().then((builtAt) => {
      if (live) setCheck(builtAt === null ? "failed" : builtAt === BUILD_STAMP ? "latest" : "outdated");
    });
    return () => {
      live = false;
    };
  }, []);
  return check;
}

function Sidebar({ screen, navigate }: Pick<WideShellProps, "screen" | "navigate">) {
  const check = useVersionCheck();
  const email = LocalStore.get(Keys.email);
  return (
    <aside className="relative z-10 flex w-[210px] flex-none flex-col border-r border-line/60 px-4 pt-7 pb-5">
      <div className="px-3">
        <div className="font-display text-[21px] font-semibold italic text-ink">Quillet</div>
        <div className="mt-1 text-[10.5px] tracking-[0.22em] text-ink-3">你只管扔 · 我负责长</div>
      </div>
      <nav aria-label="导航" className="mt-7 flex flex-col gap-0.5">
        {WIDE_NAV.map((id) => {
          const current = id === screen;
          return (
            <button
              key={id}
              type="button"
              aria-current={current ? "page" : undefined}
              onClick={() => navigate(id)}
              className={
                "flex items-center justify-between rounded-lg px-3 py-2 text-left text-[14px] transition-colors hover:bg-brand-soft hover:text-seal-ink hover:font-medium " +
                (current ? "bg-brand-soft font-medium text-seal-ink" : "text-ink-2")
              }
            >
              <span>{SCREEN_LABELS[id]}</span>
              {id === "digest" && !current && (
                <span data-testid="digest-dot" className="text-[9px] text-seal">
                  ●
                </span>
              )}
            </button>
          );
        })}
      </nav>
      <div className="mt-auto border-t border-line pt-4 px-3 text-[12px] text-ink-3">
        <div className="truncate text-ink-2" title={email || undefined}>
          {email || "已登录"}
        </div>
        <button type="button" onClick={() => signOutAndReload()} className="mt-1 text-ink-3 underline-offset-2 hover:text-seal-ink hover:underline">
          退出登录
        </button>
        <div className="mt-3 font-mono text-[10.5px] text-ink-3" data-testid="version-line">
          v{APP_VERSION} · {BUILD_STAMP}
          {check === "latest" && <span className="text-ok"> · 最新</span>}
          {check === "outdated" && <span className="text-seal"> · 有新版本</span>}
        </div>
      </div>
    </aside>
  );
}

function Header({ navigate }: Pick<WideShellProps, "navigate">) {
  const now = useNow(15_000);
  useSearchKey(useCallback(() => navigate("search"), [navigate]));
  return (
    <header className="flex h-14 flex-none items-center gap-3 px-8 text-ink-2">
      <span className="font-mono text-[12px]" data-testid="header-clock">
        {clockText(now)}
      </span>
      <span className="h-3.5 w-px bg-line-strong" aria-hidden="true" />
      <span className="text-[12.5px]" data-testid="sky-name">
        此刻 · {skyNameNow(now)}
      </span>
      <span className="flex-1" />
      <button type="button" onClick={() => navigate("search")} className="flex items-center gap-1.5 text-[13px] hover:text-seal-ink">
        <MagnifierIcon size={16} />
        检索 <span className="rounded border border-line px-1.5 font-mono text-[10.5px] text-ink-3">{searchKeyHint()}</span>
      </button>
      <button
        type="button"
        onClick={() => navigate("settings")}
        className="rounded-full border border-line bg-panel px-3.5 py-1 text-[12.5px] hover:border-line-strong"
      >
        设置
      </button>
    </header>
  );
}

/** The wide layout: backdrop, sidebar, header and the scrolling content column. */
export function WideShell({ screen, navigate, immersive, children }: WideShellProps) {
  const column = useRef<HTMLElement>(null);
  const lateScrollbar = useLateScrollbar(column);
  return (
    <div className="relative flex h-full overflow-hidden" data-layout="wide">
      <SkyBackdrop />
      <Sidebar screen={screen} navigate={navigate} />
      <div className="relative z-10 flex min-w-0 flex-1 flex-col">
        <Header navigate={navigate} />
        <main ref={column} className="min-h-0 flex-1 overflow-y-auto" data-scroll="content" data-scrollbar={lateScrollbar}>
          {immersive ? (
            <div className="px-8 pb-24">{children}</div>
          ) : (
            <div className="px-8 pb-24">
              <div
                className="min-h-[70vh] rounded-[18px] border border-panel-edge bg-panel"
                style={{ boxShadow: "var(--shadow-panel)" }}
              >
                {children}
              </div>
            </div>
          )}
        </main>
      </div>
    </div>
  );
}
