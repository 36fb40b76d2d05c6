// The settings row that starts the desktop client at login. It shows what the session's
// autostart files say, read back from the host after every change; outside the desktop
// client there is nothing to start, so the row is not drawn.
import { useEffect, useState } from "react";
import { readAutostart, setAutostart, type AutostartState } from "../data/autostart";
import { hasHostBridge } from "../data/host";
import { SettingsRow, Switch } from "./settings-controls";

export const AUTOSTART_NAME = "登录时启动";
export const AUTOSTART_DESCRIPTION = "登录桌面后在后台启动：不开窗口，只留托盘图标，全局快捷键随时可用。";

const why = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function AutostartRow() {
  const [state, setState] = useState<AutostartState | null>(null);
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    readAutostart().then(
      (s) => live && setState(s),
      (e: unknown) => live && setProblem(`读不到自启动设置：${why(e)}`),
    );
    return () => {
      live = false;
    };
  }, []);

  const flip = async (enabled: boolean) => {
    if (busy) return;
    setBusy(true);
    setProblem(null);
    try {
      setState(await setAutostart(enabled));
    } catch (e) {
      setProblem(`没能${enabled ? "打开" : "关闭"}：${why(e)}`);
      // The switch shows what the files say, whatever part of the change happened.
      setState(await readAutostart().catch(() => null));
    } finally {
      setBusy(false);
    }
  };

  return (
    <SettingsRow
      name={AUTOSTART_NAME}
      description={
        <>
          {AUTOSTART_DESCRIPTION}
          {problem && (
            <span className="mt-1 block text-seal-ink" data-testid="autostart-problem">
              {problem}
            </span>
          )}
        </>
      }
    >
      {state && <Switch checked={state.enabled} label={AUTOSTART_NAME} onChange={(on) => void flip(on)} />}
    </SettingsRow>
  );
}

/** The row where it means something: inside the desktop client. */
export function AutostartSetting() {
  return hasHostBridge() ? <AutostartRow /> : null;
}
