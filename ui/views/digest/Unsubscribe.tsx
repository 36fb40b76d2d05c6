import { useState } from "react";
import { changeSetting, useSettings } from "../../data/account-settings";

/** Stops the weekly digest: the account's "每周回礼" setting, which the settings screen turns back on. */
export function Unsubscribe() {
  const settings = useSettings();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  if (!settings.weeklyDigest) return <span className="text-[12px] text-ink-3">已不再每周寄送 · 可在设置里恢复</span>;
  const stop = () => {
    setBusy(true);
    setError("");
    changeSetting("weeklyDigest", false).then(
      () => setBusy(false),
      (e: unknown) => {
        setBusy(false);
        setError(e instanceof Error ? e.message : String(e));
      },
    );
  };
  return (
    <span className="flex items-center gap-2">
      {error && <span role="alert" className="text-[12px] text-err">{error}</span>}
      <button type="button" disabled={busy} onClick={stop} className="text-[12px] text-ink-3 underline-offset-2 hover:text-seal-ink hover:underline disabled:opacity-50">
        不再每周寄给我
      </button>
    </span>
  );
}
