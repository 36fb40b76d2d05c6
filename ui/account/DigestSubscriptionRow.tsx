import { useEffect, useState } from "react";
import { fetchDigestSubscription, setDigestSubscription } from "../data/service";
import { store } from "../data/store";

/** The settings row of the weekly digest: whether it is sent, and the switch back. */
export function DigestSubscriptionRow() {
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [error, setError] = useState("");
  useEffect(() => {
    let live = true;
    fetchDigestSubscription().then(
      (on) => live && setEnabled(on),
      (e: unknown) => live && setError(e instanceof Error ? e.message : String(e)),
    );
    return () => {
      live = false;
    };
  }, []);
  const change = (on: boolean) => {
    setError("");
    setDigestSubscription(on).then(
      (now) => {
        store.digest.subscribed = now;
        setEnabled(now);
      },
      (e: unknown) => setError(e instanceof Error ? e.message : String(e)),
    );
  };
  return (
    <div className="flex items-center justify-between gap-4 border-t border-line py-4 first:border-t-0" data-testid="digest-subscription">
      <div>
        <div className="text-[14px] text-ink">每周回礼</div>
        <div className="mt-0.5 text-[12.5px] text-ink-3">
          {enabled === null ? (error ? "" : "读取中…") : enabled ? "每周寄给你一份" : "已不再每周寄送"}
        </div>
        {error && <div role="alert" className="mt-0.5 text-[12.5px] text-err">{error}</div>}
      </div>
      {enabled !== null && (
        <button type="button" onClick={() => change(!enabled)} className="rounded-full border border-line-strong px-4 py-1 text-[13px] hover:border-seal hover:text-seal-ink">
          {enabled ? "不再每周寄给我" : "恢复每周寄送"}
        </button>
      )}
    </div>
  );
}
