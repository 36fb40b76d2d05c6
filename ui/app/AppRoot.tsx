import { Suspense, useCallback, useEffect, useState } from "react";
import { Keys, LocalStore } from "../data/local-store";
import { onPageEvent } from "../data/page-events";
import { PageEvent } from "../data/protocol";
import type { Fragment } from "../data/records";
import { hasHostBridge } from "../data/host";
import { queueCaptureEvent } from "../data/outbox";
import { announceMainDrawn } from "../data/main-boot";
import { startHotkeyRelay } from "../capture/hotkey-relay";
import { CaptureSheet } from "../capture/CaptureSheet";
import { SignInScreen } from "../account/SignInScreen";
import { EmptyPanel } from "../views/EmptyPanel";
import { setArchived } from "../views/detail/sheet-actions";
import { openedFragment, useOpenFragmentEvent } from "../shared/open-fragment";
import { StreamScreen } from "../views/StreamScreen";
import { WideShell } from "../views/WideShell";
import { lazyScreen } from "./lazy-screen";
import { afterNextFrame } from "../views/day-visibility";
import { NARROW_QUERY, isImmersive, type ScreenId } from "../views/screens";
import { useMediaQuery } from "../shared/useNow";
import { useToast } from "../shared/useToast";

const MineScreen = lazyScreen(() => import("../account/MineScreen").then((m) => m.MineScreen));
const SettingsScreen = lazyScreen(() => import("../account/SettingsScreen").then((m) => m.SettingsScreen));
const DetailSheet = lazyScreen(() => import("../views/detail/DetailSheet").then((m) => m.DetailSheet));
const NarrowShell = lazyScreen(() => import("../views/NarrowShell").then((m) => m.NarrowShell));
const EntitiesScreen = lazyScreen(() => import("../views/entities/EntitiesScreen").then((m) => m.EntitiesScreen));
const FoldersScreen = lazyScreen(() => import("../views/folders/FoldersScreen").then((m) => m.FoldersScreen));
const TopicsScreen = lazyScreen(() => import("../views/topics/TopicsScreen").then((m) => m.TopicsScreen));
const SearchScreen = lazyScreen(() => import("../views/search/SearchScreen").then((m) => m.SearchScreen));
const DigestScreen = lazyScreen(() => import("../views/digest/DigestScreen").then((m) => m.DigestScreen));
const InsightsScreen = lazyScreen(() => import("../views/insights/InsightsScreen").then((m) => m.InsightsScreen));
const LATER_SCREENS = [MineScreen, SettingsScreen, DetailSheet, NarrowShell, EntitiesScreen, FoldersScreen,
  TopicsScreen, SearchScreen, DigestScreen, InsightsScreen];

/** Fetches every screen but the stream; resolves once all are there. */
export function loadLaterScreens(): Promise<unknown> {
  return Promise.all(LATER_SCREENS.map((screen) => screen.preload()));
}

/** After the first frame: the host may load the capture page, and the other screens come in. */
function afterMainDrawn() {
  announceMainDrawn();
  void loadLaterScreens();
}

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

  useEffect(() => afterNextFrame(afterMainDrawn), []);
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
        <Suspense fallback={null}>
          <NarrowShell mine={<MineScreen />} />
        </Suspense>
        {notice}
      </>
    );
  return (
    <>
      {notice}
      <WideShell screen={screen} navigate={setScreen} immersive={isImmersive(screen)}>
        <Suspense fallback={null}>
          <WideScreen screen={screen} onOpen={open} />
        </Suspense>
      </WideShell>
      <Suspense fallback={null}>
        <DetailSheet fragment={openedFragment(opened)} onClose={closeSheet} onArchive={setArchived} />
      </Suspense>
      {!hasHostBridge() && <CaptureSheet />}
    </>
  );
}
