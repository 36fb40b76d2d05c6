import { useCallback, useEffect, useRef, useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { requestSync } from "../data/page-events";
import { DEFAULT_CAPTURE_SWITCHES, tellHostCaptureSwitches } from "../data/capture-settings";
import { fetchSettings, saveSettings, toggleInsights, type AccountSettings } from "../data/service";
import { refill, store } from "../data/store";
import { messageOf } from "./account-rules";

export const DEFAULT_SETTINGS: AccountSettings = {
  ...DEFAULT_CAPTURE_SWITCHES,
  deliveryTime: "周一 08:00",
  moodCover: true,
};

/**
 * The switches kept with the account: the defaults until the service answers,
 * then its values. A change shows at once and is sent; a refused change goes
 * back and is reported.
 */
export function useAccountSettings(say: (text: string) => void) {
  const [settings, setSettings] = useState<AccountSettings>(DEFAULT_SETTINGS);
  const latest = useRef(settings);
  latest.current = settings;

  useEffect(() => {
    let live = true;
    fetchSettings().then(
      (answer) => {
        if (!live) return;
        setSettings({ ...DEFAULT_SETTINGS, ...answer });
        tellHostCaptureSwitches({ ...DEFAULT_SETTINGS, ...answer });
      },
      // Signed out or offline: the defaults stay and a change will say why it failed.
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const change = useCallback(
    <K extends keyof AccountSettings>(key: K, value: AccountSettings[K]) => {
      const before = latest.current;
      const next = { ...before, [key]: value };
      setSettings((s) => ({ ...s, [key]: value }));
      // In force at once; put back when the service refuses it.
      tellHostCaptureSwitches(next);
      saveSettings({ [key]: value } as Partial<AccountSettings>).then(
        (answer) => {
          setSettings({ ...DEFAULT_SETTINGS, ...answer });
          tellHostCaptureSwitches({ ...DEFAULT_SETTINGS, ...answer });
        },
        (e) => {
          setSettings((s) => ({ ...s, [key]: before[key] }));
          tellHostCaptureSwitches({ ...latest.current, [key]: before[key] });
          say(messageOf(e));
        },
      );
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
