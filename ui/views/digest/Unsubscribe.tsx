import { useState } from "react";
import { setDigestSubscription } from "../../data/service";
import { store } from "../../data/store";

/** Stops the weekly digest on the service; the settings screen offers the way back. */
export function Unsubscribe() {
  const [stopped, setStopped] = useState(store.digest.subscribed === false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  if (stopped) return <span className="text-[12px] text-ink-3">已不再每周寄送 · 可在设置里恢复</span>;
  const stop = () => {
    setBusy(true);
    setError("");
    setDigestSubscription(false).then(
      () => {
        store.digest.subscribed = false;
        setStopped(true);
      },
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
