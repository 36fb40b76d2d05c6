import { useCallback, useEffect, useState } from "react";
import { applySettings, changeSetting, useSettings } from "../data/account-settings";
import { Keys, LocalStore } from "../data/local-store";
import { requestSync } from "../data/page-events";
import type { AccountSettings } from "../data/records";
import { fetchSettings, toggleInsights } from "../data/service";
import { refill, store } from "../data/store";
import { messageOf } from "./account-rules";

/**
 * The switches kept with the account, as this page last heard them (sync
 * brings another device's changes), read again from the service on opening.
 * A change shows at once and is sent; a refused change goes back and is reported.
 */
export function useAccountSettings(say: (text: string) => void) {
  const settings = useSettings();
  useEffect(() => {
    // Signed out or offline: what the page holds stays and a change will say why it failed.
    fetchSettings().then(applySettings, () => {});
  }, []);
  const change = useCallback(
    <K extends keyof AccountSettings>(key: K, value: AccountSettings[K]) => {
      changeSetting(key, value).catch((e: unknown) => say(messageOf(e)));
    },
    [say],
  );
  return [settings, change] as const;
}

/** The service's insights generation: the same switch the sync keeps under "qlet.insights". */
export function useInsightsSwitch(say: (text: string) => void) {
  const [on, setOn] = useState(() => LocalStore.get(Keys.insights) === "1");
  const flip = useCallback(
    (next: boolean) => {
      setOn(next);
      toggleInsights(next).then(
        (items) => {
          LocalStore.set(Keys.insights, next ? "1" : "0");
          refill(store.insights, items);
          requestSync();
        },
        (e) => {
          setOn(!next);
          say(messageOf(e));
        },
      );
    },
    [say],
  );
  return [on, flip] as const;
}
