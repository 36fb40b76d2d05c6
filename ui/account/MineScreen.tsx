import { useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { APP_VERSION, BUILD_STAMP } from "../data/store";
import { showNarrowToast } from "../shared/NarrowToast";
import { PaperHeader } from "../shared/NarrowHeader";
import { ChevronRightIcon } from "../shared/icons";
import { AccountPanel } from "./AccountPanel";
import { signOutAndReload } from "../shared/sign-out";

interface MineRow {
  icon: string;
  name: string;
  description: string;
  action: "panel" | (() => void);
}

/** The narrow layout's "我的": a short account summary and the way out. */
export function MineScreen() {
  const [panelOpen, setPanelOpen] = useState(false);
  const account = LocalStore.get(Keys.email);
  // Export and the password live in the account panel, which opens from both rows.
  const rows: MineRow[] = [
    { icon: "⬇", name: "导出文稿", description: "全部碎片，含溯源与处理记录", action: "panel" },
    { icon: "◐", name: "外观", description: "天空配色 · 玻璃厚度", action: () => showNarrowToast("外观设置：待接入") },
    { icon: "◇", name: "账号与安全", description: "改密码 · 退出登录", action: "panel" },
    {
      icon: "·",
      name: "关于Quillet",
      description: `v${APP_VERSION} · 构建 ${BUILD_STAMP}`,
      action: () => showNarrowToast("Quillet · 你只管扔，我负责长"),
    },
  ];
  return (
    <section aria-label="我的" data-testid="mine">
      <PaperHeader title="我的" sub={`${account || "已登录"} · v${APP_VERSION}`} />
      <ul className="mx-4 mt-2 overflow-hidden rounded-[18px] border border-line bg-panel">
        {rows.map((row) => (
          <li key={row.name} className="border-t border-line first:border-t-0">
            <button
              type="button"
              onClick={row.action === "panel" ? () => setPanelOpen(true) : row.action}
              className="flex w-full items-center gap-3 px-4 py-3.5 text-left"
            >
              <span className="grid h-8 w-8 shrink-0 place-items-center rounded-full bg-brand-soft text-[15px] text-seal-ink" aria-hidden="true">
                {row.icon}
              </span>
              <span className="min-w-0 flex-1">
                <span className="block text-[14.5px] text-ink">{row.name}</span>
                <span className="block truncate text-[12px] text-ink-3">{row.description}</span>
              </span>
              <span className="text-ink-3">
                <ChevronRightIcon size={16} />
              </span>
            </button>
          </li>
        ))}
      </ul>
      <div className="mx-4 mt-5">
        <button
          type="button"
          onClick={() => signOutAndReload(0)}
          className="h-11 w-full rounded-[14px] border border-seal/40 bg-panel text-[14.5px] text-seal"
        >
          退出登录
        </button>
      </div>
      {panelOpen && <AccountPanel onClose={() => setPanelOpen(false)} />}
    </section>
  );
}
