import { useCallback, useEffect, useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { PageEvent, onPageEvent } from "../data/page-events";
import type { Fragment } from "../data/records";
import { hasHostBridge } from "../data/host";
import { queueCaptureEvent } from "../data/outbox";
import { startHotkeyRelay } from "../capture/hotkey-relay";
import { CaptureSheet } from "../capture/CaptureSheet";
import { SignInScreen } from "../account/SignInScreen";
import { EmptyPanel, PlaceholderSheet } from "../views/EmptyPanel";
import { NarrowShell } from "../views/NarrowShell";
import { StreamScreen } from "../views/StreamScreen";
import { WideShell } from "../views/WideShell";
import { NARROW_QUERY, isImmersive, type ScreenId } from "../views/screens";
import { useMediaQuery } from "../shared/useNow";

function WideScreen({ screen, onOpen }: { screen: ScreenId; onOpen: (f: Fragment) => void }) {
  if (screen === "stream") return <StreamScreen onOpen={onOpen} />;
  return <EmptyPanel screen={screen} />;
}

/** The main window's root: sign-in, or the narrow or wide layout by the live window width. */
export function AppRoot() {
  const [signedIn, setSignedIn] = useState(() => !!LocalStore.get(Keys.token));
  const narrow = useMediaQuery(NARROW_QUERY);
  const [screen, setScreen] = useState<ScreenId>("stream");
  const [opened, setOpened] = useState<Fragment | null>(null);

  useEffect(() => {
    // The host registers the user's shortcut at start and after every change.
    const offHotkey = startHotkeyRelay();
    const offCapture = onPageEvent(PageEvent.capture, (detail) => void queueCaptureEvent(detail));
    return () => {
      offHotkey();
      offCapture();
    };
  }, []);

  const closeSheet = useCallback(() => setOpened(null), []);

  if (!signedIn) return <SignInScreen onSignedIn={() => setSignedIn(true)} />;
  if (narrow) return <NarrowShell />;
  return (
    <>
      <WideShell screen={screen} navigate={setScreen} immersive={isImmersive(screen)}>
        <WideScreen screen={screen} onOpen={setOpened} />
      </WideShell>
      {opened && <PlaceholderSheet title="碎片详情" onClose={closeSheet} />}
      {!hasHostBridge() && <CaptureSheet />}
    </>
  );
}
