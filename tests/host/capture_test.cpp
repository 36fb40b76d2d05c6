// Showing and hiding the capture window and guarding the main window, driven
// the way the user drives them: the shortcut, the tray, the page's close
// after a send, close buttons and launching the program again.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "behaviour_fixture.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int32_t kEditor = 17;
constexpr int32_t kSelf = fake::FakeWorkspace::kOwnPid;

enum class Step {
  Press,              // the global shortcut, key down and up
  TrayShowCapture,    // tray "显示速记窗"
  TrayOpenMain,       // tray "打开Quillet"
  PageClosesCapture,  // the capture page after a send
  CloseCaptureWindow, // the capture window's own close request
  CloseMainWindow,    // the main window's close button
  RaiseMain,          // something else makes the main window visible
  EditorQuits,
  EditorInFront,      // the user clicks into the editor
  LaunchAgain,        // the Dock / launcher "reopen"
};

struct Scenario {
  const char* name;
  std::function<void(World&)> arrange;
  std::vector<Step> steps;
  std::vector<std::string> log;
  bool main_visible;
  bool capture_visible;
  std::optional<int32_t> frontmost;
  bool pending_main_restore;
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

void perform(World& w, Step step) {
  switch (step) {
    case Step::Press: w.press(); w.release(); break;
    case Step::TrayShowCapture: w.choose("show_capture"); break;
    case Step::TrayOpenMain: w.choose("open_main"); break;
    case Step::PageClosesCapture: w.page_closes_capture(); break;
    case Step::CloseCaptureWindow: w.shell.request_close(kCaptureLabel); break;
    case Step::CloseMainWindow: w.shell.request_close(kMainLabel); break;
    case Step::RaiseMain: w.main().visible = true; break;
    case Step::EditorQuits: w.shell.workspace_impl.apps.erase(kEditor); break;
    case Step::EditorInFront: w.shell.workspace_impl.frontmost = kEditor; break;
    case Step::LaunchAgain: w.shell.launch_again(); break;
  }
}

void editor_in_front(World& w) {
  w.shell.workspace_impl.apps = {{kEditor, "Editor"}};
  w.shell.workspace_impl.frontmost = kEditor;
}

const Scenario kScenarios[] = {
    {"MainInFrontStaysVisible",
     [](World& w) { w.shell.workspace_impl.frontmost = kSelf; },
     {Step::Press, Step::Press},
     {"[focus] skip self (pid 4242)", "capture show (main_hidden=false, temp_hide=false)"},
     true, false, kSelf, false},
    {"BuriedMainHiddenThenOwedUntilReopen",
     editor_in_front,
     {Step::Press, Step::PageClosesCapture, Step::LaunchAgain},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open",
      "dock reopen (pending=true, any_visible=false) -> show main"},
     true, false, kSelf, false},
    {"BuriedMainStaysHiddenAfterSecondPress",
     editor_in_front,
     {Step::Press, Step::Press},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open"},
     false, false, kEditor, true},
    {"OwedMainComesBackFromTray",
     editor_in_front,
     {Step::Press, Step::Press, Step::TrayOpenMain},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open"},
     true, false, kSelf, false},
    {"ClosedMainRaisedDuringCaptureIsHiddenAgain",
     [](World& w) {
       editor_in_front(w);
       w.main().visible = false;
     },
     {Step::Press, Step::RaiseMain, Step::Press},
     {"[focus] remember: Editor (pid 17)", "capture show (main_hidden=true, temp_hide=false)",
      "[focus] restore: Editor activate ok=true", "guard: main was raised while capture shown -> re-hide"},
     false, false, kEditor, false},
    {"ClosedMainOpenedFromTrayDuringCaptureIsHiddenAgain",
     [](World& w) {
       editor_in_front(w);
       w.main().visible = false;
     },
     {Step::Press, Step::TrayOpenMain, Step::TrayShowCapture},
     {"[focus] remember: Editor (pid 17)", "capture show (main_hidden=true, temp_hide=false)",
      "[focus] restore: Editor activate ok=true", "guard: main was raised while capture shown -> re-hide"},
     false, false, kEditor, false},
    {"ClosedMainStaysClosedThroughACapture",
     [](World& w) {
       editor_in_front(w);
       w.main().visible = false;
     },
     {Step::Press, Step::PageClosesCapture},
     {"[focus] remember: Editor (pid 17)", "capture show (main_hidden=true, temp_hide=false)",
      "[focus] restore: Editor activate ok=true"},
     false, false, kEditor, false},
    // The window's own close hands nothing back and runs no guard: the
    // temp-hidden flag survives into the next capture.
    {"CloseRequestKeepsTheTempHiddenFlag",
     editor_in_front,
     {Step::Press, Step::CloseCaptureWindow, Step::EditorInFront, Step::Press, Step::Press},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] remember: Editor (pid 17)",
      "capture show (main_hidden=true, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open"},
     false, false, kEditor, true},
    {"CloseRequestLeavesTheRecordForTheNextHostSideHide",
     editor_in_front,
     {Step::Press, Step::CloseCaptureWindow, Step::PageClosesCapture},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open"},
     false, false, kEditor, true},
    {"RememberedApplicationQuitWhileShown",
     editor_in_front,
     {Step::Press, Step::EditorQuits, Step::Press},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor (pid 17) already gone",
      "guard: keep main hidden, restore on next app open"},
     false, false, kSelf, true},
    {"RefusedActivationIsLogged",
     [](World& w) {
       editor_in_front(w);
       w.main().visible = false;
       w.shell.workspace_impl.refuse_activation = true;
     },
     {Step::Press, Step::Press},
     {"[focus] remember: Editor (pid 17)", "capture show (main_hidden=true, temp_hide=false)",
      "[focus] restore: Editor activate ok=false"},
     false, false, kSelf, false},
    {"NothingFrontmostCountsAsBuried",
     [](World& w) { w.shell.workspace_impl.frontmost.reset(); },
     {Step::Press},
     {"[focus] remember: no frontmost application", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)"},
     false, true, kSelf, false},
    {"TrayTogglesLikeTheShortcut",
     editor_in_front,
     {Step::TrayShowCapture, Step::TrayShowCapture},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open"},
     false, false, kEditor, true},
    {"ReopenWithOnlyCaptureVisibleDoesNothing",
     [](World& w) {
       editor_in_front(w);
       w.main().visible = false;
     },
     {Step::Press, Step::LaunchAgain},
     {"[focus] remember: Editor (pid 17)", "capture show (main_hidden=true, temp_hide=false)"},
     false, true, kSelf, false},
    {"ReopenWhileOwedShowsMainEvenWithCaptureUp",
     editor_in_front,
     {Step::Press, Step::CloseMainWindow, Step::Press, Step::Press, Step::LaunchAgain},
     {"[focus] remember: Editor (pid 17)", "capture show: temp-hide buried main",
      "capture show (main_hidden=false, temp_hide=true)", "[focus] restore: Editor activate ok=true",
      "guard: keep main hidden, restore on next app open", "[focus] remember: Editor (pid 17)",
      "capture show (main_hidden=true, temp_hide=false)",
      "dock reopen (pending=true, any_visible=true) -> show main"},
     true, true, kSelf, false},
};

class CaptureScenario : public HostTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CaptureScenario, EndsWhereTheUserExpects) {
  const Scenario& s = GetParam();
  s.arrange(world());
  clear_log();
  for (Step step : s.steps) perform(world(), step);

  EXPECT_THAT(log(), ElementsAreArray(s.log));
  EXPECT_EQ(main().visible, s.main_visible);
  EXPECT_EQ(capture().visible, s.capture_visible);
  EXPECT_EQ(shell().workspace_impl.frontmost, s.frontmost);
  EXPECT_EQ(PENDING_MAIN_RESTORE.load(), s.pending_main_restore);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// Where focusing the capture window raises no other window of ours (X11),
// a buried or minimized main window is left where it was; the flags and
// the log lines still tell the case.
TEST_F(HostTest, WithoutWholeAppRaisingABuriedMainWindowStaysWhereItWas) {
  struct Case {
    const char* name;
    bool minimized;
    std::vector<Step> steps;
    bool pending;
  };
  const Case cases[] = {
      {"buried, second press", false, {Step::Press, Step::Press}, true},
      {"buried, page closes", false, {Step::Press, Step::PageClosesCapture}, true},
      {"minimized, second press", true, {Step::Press, Step::Press}, true},
      {"buried, owed, launched again", false, {Step::Press, Step::Press, Step::LaunchAgain}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset_host_state();
    World w;
    w.shell.raises_all_windows = false;
    editor_in_front(w);
    w.main().minimized = c.minimized;
    clear_log();
    for (Step step : c.steps) perform(w, step);
    EXPECT_TRUE(w.main().visible);
    EXPECT_EQ(w.main().minimized, c.minimized && c.pending);
    EXPECT_THAT(w.shell.calls, ::testing::Not(::testing::Contains("main.hide")));
    auto lines = log();
    EXPECT_THAT(lines, ::testing::Contains("capture show: temp-hide buried main"));
    EXPECT_THAT(lines, ::testing::Contains("capture show (main_hidden=false, temp_hide=true)"));
    EXPECT_THAT(lines, ::testing::Contains("guard: keep main hidden, restore on next app open"));
    EXPECT_EQ(PENDING_MAIN_RESTORE.load(), c.pending);
  }
}

class CaptureOrder : public HostTest {
 protected:
  void SetUp() override {
    editor_in_front(world());
    capture().position = {812, 344};
  }
};

TEST_F(CaptureOrder, ShowRecordsFocusHidesBuriedMainThenShowsFocusesAndEmits) {
  toggle_capture(app());
  EXPECT_THAT(shell().calls,
              ElementsAre("capture.is_visible", "capture.hold_keys", "main.is_visible", "workspace.frontmost", "main.hide",
                          "capture.set_visible_on_all_workspaces true", "capture.show", "capture.focus",
                          "emit qlet:capture-shown null"));
  EXPECT_TRUE(MAIN_TEMP_HIDDEN);
  EXPECT_FALSE(MAIN_HIDDEN_AT_SHOW);
}

// A shortcut pressed before the card's page has loaded (the main window still
// starting): the page loads at once, and what is typed is held from the press
// until that page says its editing area has the focus.
TEST_F(CaptureOrder, ACardShownBeforeItsPageLoadsLoadsItWithTheKeysHeld) {
  capture().page_loaded = false;
  world().press();
  world().release();
  EXPECT_THAT(std::vector(shell().calls.begin(), shell().calls.begin() + 3),
              ElementsAre("capture.is_visible", "capture.hold_keys", "capture.load_page"));
  EXPECT_TRUE(capture().page_loaded);
  EXPECT_TRUE(capture().visible);
  EXPECT_TRUE(capture().holding_keys);
  shell().page_sends(kMainLabel, R"({"kind":"emit","event":"qlet:main-drawn","payload":"null"})");
  shell().drain();
  EXPECT_TRUE(capture().holding_keys) << "only the card's own page ends the hold";
  shell().page_sends(kCaptureLabel, R"({"kind":"emit","event":"qlet:capture-ready","payload":"null"})");
  shell().drain();
  EXPECT_FALSE(capture().holding_keys);
  EXPECT_EQ(std::count(shell().calls.begin(), shell().calls.end(), "capture.load_page"), 1);
}

TEST_F(CaptureOrder, HideSavesUnsticksHandsBackHidesThenGuards) {
  main().visible = false;
  toggle_capture(app());
  shell().calls.clear();
  toggle_capture(app());
  EXPECT_THAT(shell().calls,
              ElementsAre("capture.is_visible", "capture.release_keys", "capture.outer_position",
                          "capture.set_visible_on_all_workspaces false", "workspace.activate 17", "capture.hide",
                          "main.is_visible"));
}

TEST_F(CaptureOrder, PageCloseSkipsTheVisibilityQuestion) {
  main().visible = false;
  toggle_capture(app());
  shell().calls.clear();
  world().page_closes_capture();
  EXPECT_THAT(shell().calls,
              ElementsAre("capture.release_keys", "capture.outer_position", "capture.set_visible_on_all_workspaces false",
                          "workspace.activate 17", "capture.hide", "main.is_visible"));
}

// From the show until the capture page says its editing area has the focus
// and the card has the input focus, the keyboard is held for the card; a hide
// before that ends the hold at once.
TEST_F(CaptureOrder, KeysAreHeldFromTheShowUntilThePageIsReady) {
  world().press();
  world().release();
  EXPECT_TRUE(capture().holding_keys);
  shell().page_sends(kCaptureLabel, R"({"kind":"emit","event":"qlet:capture-ready","payload":"null"})");
  EXPECT_TRUE(capture().holding_keys) << "released on the main thread";
  shell().drain();
  EXPECT_FALSE(capture().holding_keys);

  world().press();  // hides
  world().press();  // shows again, holding
  EXPECT_TRUE(capture().holding_keys);
  world().press();  // hidden before the page was ready
  EXPECT_FALSE(capture().holding_keys);
  EXPECT_FALSE(capture().visible);
}

// Until the window system gives the card the input focus, keys typed after
// the page is ready would still go to the window that has it.
TEST_F(CaptureOrder, KeysStayHeldWhileTheCardLacksTheInputFocus) {
  capture().failures["focus"] = "not yet";
  world().press();
  world().release();
  shell().page_sends(kCaptureLabel, R"({"kind":"emit","event":"qlet:capture-ready","payload":"null"})");
  shell().drain();
  EXPECT_TRUE(capture().holding_keys);
  world().press();  // hides
  EXPECT_FALSE(capture().holding_keys);
}

TEST_F(CaptureOrder, CapturePageHearsTheShowWithANullPayload) {
  shell().pages_impl.delivered.clear();
  toggle_capture(app());
  const std::string shown = R"({"event":"qlet:capture-shown","kind":"event","payload":null})";
  EXPECT_THAT(shell().pages_impl.delivered[kCaptureLabel], ElementsAre(shown));
  EXPECT_THAT(shell().pages_impl.delivered[kMainLabel], ElementsAre(shown));
}

TEST_F(CaptureOrder, ShowMainShowsUnminimizesAndFocusesAMinimizedWindow) {
  main().visible = false;
  main().minimized = true;
  PENDING_MAIN_RESTORE = true;
  show_main(app());
  EXPECT_THAT(shell().calls, ElementsAre("main.show", "main.unminimize", "main.focus"));
  EXPECT_TRUE(main().visible);
  EXPECT_FALSE(main().minimized);
  EXPECT_FALSE(PENDING_MAIN_RESTORE);
  EXPECT_EQ(shell().workspace_impl.frontmost, kSelf);
}

TEST_F(CaptureOrder, CloseRequestOnCaptureSavesNothingAndHandsNothingBack) {
  toggle_capture(app());
  shell().request_close(kCaptureLabel);
  EXPECT_FALSE(capture().visible);
  EXPECT_FALSE(fs::exists(config_dir() / "capture-pos.json"));
  EXPECT_EQ(shell().workspace_impl.frontmost, kSelf);
  EXPECT_TRUE(MAIN_TEMP_HIDDEN);
}

// Window operations fail independently; every later step still runs.
struct FailureCase {
  const char* name;
  const char* window;
  const char* op;
  bool start_shown;
  std::vector<std::string> calls;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"CaptureVisibilityUnknownShows", kCaptureLabel, "is_visible", false,
     {"capture.is_visible", "capture.hold_keys", "main.is_visible", "workspace.frontmost", "main.hide",
      "capture.set_visible_on_all_workspaces true", "capture.show", "capture.focus",
      "emit qlet:capture-shown null"}},
    {"MainVisibilityUnknownCountsAsVisible", kMainLabel, "is_visible", false,
     {"capture.is_visible", "capture.hold_keys", "main.is_visible", "workspace.frontmost", "main.hide",
      "capture.set_visible_on_all_workspaces true", "capture.show", "capture.focus",
      "emit qlet:capture-shown null"}},
    {"ShowFailureStillFocusesAndEmits", kCaptureLabel, "show", false,
     {"capture.is_visible", "capture.hold_keys", "main.is_visible", "workspace.frontmost", "main.hide",
      "capture.set_visible_on_all_workspaces true", "capture.show", "capture.focus",
      "emit qlet:capture-shown null"}},
    {"UnreadablePositionStillHides", kCaptureLabel, "outer_position", true,
     {"capture.is_visible", "capture.release_keys", "capture.outer_position", "capture.set_visible_on_all_workspaces false",
      "workspace.activate 17", "capture.hide"}},
    {"UnstickFailureStillHides", kCaptureLabel, "set_visible_on_all_workspaces false", true,
     {"capture.is_visible", "capture.release_keys", "capture.outer_position", "capture.set_visible_on_all_workspaces false",
      "workspace.activate 17", "capture.hide"}},
};

class CaptureFailure : public HostTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureFailure, IsDroppedSilently) {
  const FailureCase& c = GetParam();
  editor_in_front(world());
  if (c.start_shown) {
    toggle_capture(app());
    clear_log();
    shell().calls.clear();
  }
  shell().fake_window(c.window)->failures[c.op] = "boom";
  toggle_capture(app());
  EXPECT_THAT(shell().calls, ElementsAreArray(c.calls));
  for (const auto& line : log()) EXPECT_EQ(line.find("boom"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostTest, UnreadableMainVisibilityLeavesItAloneInTheGuard) {
  editor_in_front(world());
  main().visible = false;
  toggle_capture(app());
  main().failures["is_visible"] = "gone";
  main().visible = true;
  toggle_capture(app());
  EXPECT_TRUE(main().visible);
}

// Programs whose window set lacks one of the two windows.
platform::AppConfig without(const char* label) {
  platform::AppConfig config = app_config();
  std::erase_if(config.windows, [&](const platform::WindowSpec& w) { return w.label == label; });
  return config;
}

TEST_F(HostTest, WithoutACaptureWindowToggleDoesNothingButThePageCloseStillGuards) {
  World w(without(kCaptureLabel));
  editor_in_front(w);
  w.shell.calls.clear();
  clear_log();
  toggle_capture(w.app);
  EXPECT_THAT(w.shell.calls, IsEmpty());

  MAIN_TEMP_HIDDEN = true;
  w.page_closes_capture();
  EXPECT_TRUE(PENDING_MAIN_RESTORE);
  EXPECT_THAT(log(), ElementsAre("guard: keep main hidden, restore on next app open"));
}

TEST_F(HostTest, WithoutAMainWindowTheCaptureStillShowsAndShowMainIsANoOp) {
  World w(without(kMainLabel));
  editor_in_front(w);
  w.shell.calls.clear();
  clear_log();
  toggle_capture(w.app);
  EXPECT_TRUE(w.capture().visible);
  EXPECT_THAT(log(), ElementsAre("[focus] remember: Editor (pid 17)",
                                 "capture show (main_hidden=false, temp_hide=false)"));
  w.shell.calls.clear();
  PENDING_MAIN_RESTORE = true;
  show_main(w.app);
  EXPECT_THAT(w.shell.calls, IsEmpty());
  EXPECT_FALSE(PENDING_MAIN_RESTORE);
}

}  // namespace
}  // namespace qlet::testing
