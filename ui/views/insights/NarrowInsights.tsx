import type { ReactNode } from "react";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { useSyncStatus } from "../../data/sync-status";
import { toggleInsights } from "../../data/service";
import { Keys, LocalStore } from "../../data/local-store";
import { PaperHeader } from "../../shared/NarrowHeader";
import { useDigestAnswers } from "../digest/answers";
import { useSettings } from "../../data/account-settings";
import { sealedText, sourceCountText } from "../digest/digest-model";
import { EntryResponse } from "../digest/EntryResponse";
import { InsightsOff, NO_INSIGHTS_TEXT } from "./InsightsScreen";
import { insightsOn, topCategoryText, weekSubtitle, windowText } from "./insights-model";
import { SourcePills } from "./SourcePills";

function Card({ title, amber, children }: { title: string; amber?: boolean; children: ReactNode }) {
  return (
    <section aria-label={title} className={"rounded-2xl border px-4 py-4 " + (amber ? "border-amber/30 bg-amber-soft" : "border-panel-edge bg-panel")}>
      <h2 className={"font-display text-[16px] font-semibold " + (amber ? "text-amber" : "text-ink")}>{title}</h2>
      <div className="mt-2">{children}</div>
    </section>
  );
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex justify-between border-b border-line/60 py-2 text-[13.5px] last:border-0">
      <span className="text-ink-3">{label}</span>
      <span className="font-mono text-ink">{value}</span>
    </div>
  );
}

/** Switches insights on and reloads once the service has heard it, so the reload cannot cut the request. */
function switchOnAndReload(): void {
  LocalStore.set(Keys.insights, "1");
  void toggleInsights(true)
    .catch(() => {})
    .finally(() => location.reload());
}

/** The narrow layout's insights tab: the week in numbers, the digest and the insights. */
export function NarrowInsights({ onOpen }: { onOpen: (fragment: Fragment) => void }) {
  useSyncStatus();
  const answers = useDigestAnswers();
  const settings = useSettings();
  const digest = store.digest;
  const stats = digest.statsSummary;
  const entries = digest.entries ?? [];
  return (
    <div data-testid="narrow-insights">
      <PaperHeader title="洞察" sub={weekSubtitle(digest)} />
      <div className="flex flex-col gap-3 px-4">
        <Card title="这周记了什么">
          <Row label="碎片总数" value={`${stats?.total ?? 0} 条`} />
          <Row label="最多类别" value={topCategoryText(stats?.byCategory)} />
          <Row label="新长出的" value={`${stats?.freshCount ?? 0} 条`} />
        </Card>
        <Card title="每周回礼" amber>
          {entries.length === 0 ? (
            <p className="text-[13.5px] text-ink-2">{sealedText(settings)}</p>
          ) : (
            entries.map((entry, i) => (
              <div key={entry.id ?? i} className="border-t border-amber/15 py-3 first:border-0 first:pt-1" data-testid="digest-entry">
                <div className="font-mono text-[11px] text-ink-3">
                  {entry.title} · {sourceCountText(entry)}
                </div>
                <p className="mt-1 text-[14px] leading-[1.7] text-ink">{entry.body}</p>
                <EntryResponse entry={entry} answers={answers} />
              </div>
            ))
          )}
        </Card>
        {insightsOn() ? (
          <Card title="值得再看一眼">
            {store.insights.length === 0 ? (
              <p className="text-[13.5px] text-ink-2">{NO_INSIGHTS_TEXT}</p>
            ) : (
              store.insights.map((insight) => (
                <div key={insight.id} className="border-t border-line/60 py-3 first:border-0 first:pt-1" data-testid="insight">
                  <p className="text-[14px] leading-[1.7] text-ink">{insight.body}</p>
                  <SourcePills ids={insight.sourceFragIds ?? []} max={14} alwaysEllipsis onOpen={onOpen} />
                  <div className="mt-2 font-mono text-[11px] text-ink-3">比较窗口 {windowText(insight.compareWindow)} · 非诊断</div>
                </div>
              ))
            )}
          </Card>
        ) : (
          <InsightsOff text="打开之后，系统才会开始读你纵向的记录并生成比较。它不评判你，产出不是诊断。" onSwitchOn={switchOnAndReload} />
        )}
      </div>
    </div>
  );
}
