import { useCallback, useEffect, useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { onPageEvent } from "../data/page-events";
import { PageEvent } from "../data/protocol";
import type { Fragment } from "../data/records";
import { hasHostBridge } from "../data/host";
import { queueCaptureEvent } from "../data/outbox";
import { announceMainDrawn } from "../data/main-boot";
import { startHotkeyRelay } from "../capture/hotkey-relay";
import { CaptureSheet } from "../capture/CaptureSheet";
import { MineScreen } from "../account/MineScreen";
import { SettingsScreen } from "../account/SettingsScreen";
import { SignInScreen } from "../account/SignInScreen";
import { EmptyPanel } from "../views/EmptyPanel";
import { DetailSheet } from "../views/detail/DetailSheet";
import { setArchived } from "../views/detail/sheet-actions";
import { openedFragment, useOpenFragmentEvent } from "../shared/open-fragment";
import { NarrowShell } from "../views/NarrowShell";
import { StreamScreen } from "../views/StreamScreen";
import { EntitiesScreen } from "../views/entities/EntitiesScreen";
import { FoldersScreen } from "../views/folders/FoldersScreen";
import { TopicsScreen } from "../views/topics/TopicsScreen";
import { SearchScreen } from "../views/search/SearchScreen";
import { DigestScreen } from "../views/digest/DigestScreen";
import { InsightsScreen } from "../views/insights/InsightsScreen";
import { WideShell } from "../views/WideShell";
import { afterNextFrame } from "../views/day-visibility";
import { NARROW_QUERY, isImmersive, type ScreenId } from "../views/screens";
import { useMediaQuery } from "../shared/useNow";
import { useToast } from "../shared/useToast";

function WideScreen({ screen, onOpen }: { screen: ScreenId; onOpen: (f: Fragment) => void }) {
  if (screen === "stream") return <StreamScreen onOpen={onOpen} />;
  if (screen === "topics") return <TopicsScreen onOpen={onOpen} />;
  if (screen === "folders") return <FoldersScreen onOpen={onOpen} />;
  if (screen === "entities") return <EntitiesScreen onOpen={onOpen} />;
  if (screen === "search") return <SearchScreen onOpen={onOpen} />;
  if (screen === "digest") return <DigestScreen onOpen={onOpen} />;
  if (screen === "insights") return <InsightsScreen onOpen={onOpen} />;
  if (screen === "settings") return <SettingsScreen />;
  return <EmptyPanel screen={screen} />;
}

/** The main window's root: sign-in, or the narrow or wide layout by the live window width. */
export function AppRoot() {
  const [signedIn, setSignedIn] = useState(() => !!LocalStore.get(Keys.token));
  const narrow = useMediaQuery(NARROW_QUERY);
  const [screen, setScreen] = useState<ScreenId>("stream");
  const [opened, setOpened] = useState<string | null>(null);
  const open = useCallback((f: Fragment) => setOpened(f.id), []);
  useOpenFragmentEvent(setOpened);
  // A notice from the sign-in screen (the phone binding's) is shown once the main views are up.
  const [notice, say] = useToast();

  useEffect(() => afterNextFrame(announceMainDrawn), []);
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

  const signedInWith = (text?: string) => {
    setSignedIn(true);
    if (text) say(text);
  };

  if (!signedIn) return <SignInScreen onSignedIn={signedInWith} />;
  if (narrow)
    return (
      <>
        <NarrowShell mine={<MineScreen />} />
        {notice}
      </>
    );
  return (
    <>
      {notice}
      <WideShell screen={screen} navigate={setScreen} immersive={isImmersive(screen)}>
        <WideScreen screen={screen} onOpen={open} />
      </WideShell>
      <DetailSheet fragment={openedFragment(opened)} onClose={closeSheet} onArchive={setArchived} />
      {!hasHostBridge() && <CaptureSheet />}
    </>
  );
}
