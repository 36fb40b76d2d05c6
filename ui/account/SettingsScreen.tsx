import { useEffect, useReducer, useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { onPageEvent, requestSync } from "../data/page-events";
import { PageEvent } from "../data/protocol";
import type { SyncState } from "../data/records";
import { store } from "../data/store";
import { subscribe } from "../data/sync-status";
import { readSyncState } from "../data/sync";
import { ShortcutRecorder } from "./ShortcutRecorder";
import { AccountPanel } from "./AccountPanel";
import { AutostartSetting } from "./AutostartRow";
import { BlocklistDialog } from "./BlocklistDialog";
import { syncLine, usageLines } from "./account-rules";
import { RowButton, Section, SettingsRow, Switch } from "./settings-controls";
import { signOutAndReload } from "../shared/sign-out";
import { useAccountSettings, useInsightsSwitch } from "./useAccountSettings";
import { useToast } from "../shared/useToast";

const CLIPBOARD_CHOICES = [
  ["confirm", "确认后收取"],
  ["all", "全量收取"],
  ["off", "关闭"],
] as const;

// Where a copy goes under each choice, in the words of this desktop.
const CLIPBOARD_HOW = {
  confirm: "复制后，托盘菜单里出现「收下刚复制的」，点一下收下。",
  all: "复制的文字直接收下，通道记为「剪贴板」。",
  off: "不读剪贴板。",
} as const;

// Rows whose effect this version does not have yet: the choice is kept with
// the account and the row says plainly what does not happen.
export const NOT_YET = {
  localMode: "这一版没有本机模型：整理都在服务端进行，这台电脑上开不了。",
} as const;

function useSyncState(): SyncState | null {
  const [state, setState] = useState(readSyncState);
  useEffect(() => onPageEvent(PageEvent.syncState, () => setState(readSyncState())), []);
  return state;
}

function UsageSection() {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribe(() => redraw()), []);
  const usage = usageLines(store.usage);
  return (
    <Section title="配额与订阅">
      <div className="py-4 text-[13px] text-ink-2">
        <div className="flex items-baseline justify-between">
          <span className="text-[14px] text-ink">本月 AI 用量</span>
          <span className="font-mono" data-testid="usage-total">
            ¥{usage.total} / 上限 ¥{usage.limit}
          </span>
        </div>
        <ul className="mt-3 space-y-2">
          {usage.tasks.map((t, i) => (
            <li key={i} className="flex items-center gap-3" data-testid="usage-task">
              <span className="w-24 shrink-0 truncate">{t.task}</span>
              <span className="h-1.5 flex-1 overflow-hidden rounded-full bg-line">
                <span className="block h-full rounded-full bg-seal" style={{ width: `${t.percent}%` }} />
              </span>
              <span className="w-16 shrink-0 text-right font-mono">¥{t.cost}</span>
            </li>
          ))}
        </ul>
        <p className="mt-3 text-[12px] leading-relaxed text-ink-3">
          接近上限时会自动降档（改用更廉价的模型、延后非关键任务），<b className="text-ink-2">不会中断服务</b>。
          {store.usage.throttled ? "当前处于降档状态。" : "当前未降档。"}
        </p>
      </div>
      {store.usage.lastBatchLog && (
        <pre className="border-t border-line py-3 font-mono text-[11px] whitespace-pre-wrap text-ink-3">{store.usage.lastBatchLog}</pre>
      )}
    </Section>
  );
}

/** The wide layout's settings: every switch, the shortcut, account and sync, and the month's AI usage. */
export function SettingsScreen() {
  const [toast, say] = useToast();
  const [settings, change] = useAccountSettings(say);
  const [insights, flipInsights] = useInsightsSwitch(say);
  const [panel, setPanel] = useState<"closed" | "open" | "export">("closed");
  const [blocklistOpen, setBlocklistOpen] = useState(false);
  const sync = useSyncState();
  const account = LocalStore.get(Keys.email);
  const openPanel = () => setPanel("open");

  return (
    <section aria-label="设置" className="max-w-[760px] px-8 py-8" data-testid="settings">
      <h2 className="font-display text-[24px] font-semibold text-ink">设置</h2>
      <p className="mt-1 text-[13px] text-ink-3">每一个开关都在这里。关掉什么，系统的每一个角落都真的关掉。</p>

      <Section title="隐私与消化">
        <div className="-mx-5 rounded-t-[16px] bg-brand-soft/60 px-5">
          <SettingsRow
            name="本地处理模式"
            description="开启后，向量化在你的本机执行，原文不出这台电脑。模型在后台下载（安装包不带模型）。 开启不影响 3 秒捕获与零决策。切换时会重算全部历史向量，期间不会混用两批向量。"
            pending={NOT_YET.localMode}
          >
            <span className="shrink-0 rounded-full border border-line px-3 py-1 text-[12px] text-ink-3">不可用</span>
          </SettingsRow>
        </div>
        <SettingsRow
          name="剪贴板感知"
          description={
            <>
              复制的内容可以自动收下。无论哪一档，内容都先过本机敏感过滤——疑似密码、验证码、银行卡号在本地直接丢弃，不落盘、不上传、不计数。
              <span className="mt-1 block text-ink-2" data-testid="clipboard-how">
                {CLIPBOARD_HOW[settings.clipboard]}
              </span>
            </>
          }
        >
          <div role="radiogroup" aria-label="剪贴板感知" className="flex shrink-0 rounded-full border border-line p-0.5">
            {CLIPBOARD_CHOICES.map(([value, text]) => (
              <button
                key={value}
                type="button"
                role="radio"
                aria-checked={settings.clipboard === value}
                onClick={() => change("clipboard", value)}
                className={"rounded-full px-3 py-1 text-[12px] " + (settings.clipboard === value ? "bg-seal text-white" : "text-ink-2 hover:text-ink")}
              >
                {text}
              </button>
            ))}
          </div>
        </SettingsRow>
        <SettingsRow
          name="应用黑名单"
          description="密码管理器、网银等程序在前台时，一切捕获通道都不工作。预置 12 个，可增删，即时生效。"
        >
          <RowButton onClick={() => setBlocklistOpen(true)}>管理名单</RowButton>
        </SettingsRow>
        <div className="border-t border-line">
          <ShortcutRecorder />
        </div>
        <SettingsRow name="导出全部数据" description="Markdown + 原始附件的归档包，含全部元数据。没有挽留流程，不问理由。导出包可校验完整性。">
          <RowButton onClick={() => setPanel("export")}>导出</RowButton>
        </SettingsRow>
        <SettingsRow name="注销账号" description="7 天内可恢复；之后彻底删除，包括备份副本。" danger>
          <RowButton onClick={openPanel}>注销…</RowButton>
        </SettingsRow>
      </Section>

      <Section title="送达与提醒">
        <SettingsRow name="每周回礼" description="每周一次主动送达。除它之外没有任何主动提醒：无未读计数、无每日提醒、无连续记录统计。">
          <Switch checked={settings.weeklyDigest} label="每周回礼" onChange={(on) => change("weeklyDigest", on)} />
        </SettingsRow>
        <SettingsRow name="送达时刻" description="默认周一早上 08:00。关闭送达后，已生成的回礼依然保留，随时回来看。">
          <RowButton onClick={() => change("deliveryTime", settings.deliveryTime === "周一 08:00" ? "周日 20:00" : "周一 08:00")}>
            {settings.deliveryTime}
          </RowButton>
        </SettingsRow>
        <SettingsRow
          name="封面随心情变化"
          description="回礼封面的天色氛围会大致同步那一周的内容气质。只在背景层发生，文字永远不变。可在隐私政策里查看详情。"
        >
          <Switch checked={settings.moodCover} label="心情氛围封面" onChange={(on) => change("moodCover", on)} />
        </SettingsRow>
        <SettingsRow name="洞察" description="默认关闭。开启后系统才生成纵向比较类内容；每条都可否定，被否定的不再出现。">
          <Switch checked={insights} label="洞察" onChange={flipInsights} />
        </SettingsRow>
      </Section>

      <Section title="账号与设备">
        <AutostartSetting />
        {account ? (
          <SettingsRow name="当前账号" description={account}>
            <RowButton onClick={() => signOutAndReload()}>退出登录</RowButton>
          </SettingsRow>
        ) : (
          <SettingsRow name="未登录" description="尚未登录，数据只保留在本机。">
            <RowButton onClick={() => signOutAndReload()}>退出登录</RowButton>
          </SettingsRow>
        )}
        <SettingsRow name="同步" description={<span data-testid="sync-line">{syncLine(sync)}</span>}>
          <RowButton onClick={requestSync}>立即同步</RowButton>
        </SettingsRow>
        <SettingsRow name="账号与安全" description="登录方式、密码、登录设备、数据导出和注销。">
          <RowButton onClick={openPanel}>打开</RowButton>
        </SettingsRow>
      </Section>

      <UsageSection />
      {panel !== "closed" && <AccountPanel onClose={() => setPanel("closed")} focus={panel === "export" ? "export" : undefined} />}
      {blocklistOpen && (
        <BlocklistDialog list={settings.blocklist} onChange={(next) => change("blocklist", next)} onClose={() => setBlocklistOpen(false)} />
      )}
      {toast}
    </section>
  );
}
