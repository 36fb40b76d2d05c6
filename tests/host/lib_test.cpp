// The program's start-up steps and handlers on the fake backend: setup order,
// close requests, reopen, the two host listeners and the one command.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "capture.h"
#include "lib.h"
#include "shortcut.h"

namespace qlet {
namespace {

using nlohmann::json;
using platform::Shortcut;

const Shortcut kDefault{platform::kModSuper | platform::kModShift, "Space"};

std::string emit(const std::string& event, const std::string& payload) {
  return json{{"kind", "emit"}, {"event", event}, {"payload", payload}}.dump();
}

ptrdiff_t position_of(const std::vector<std::string>& calls, const std::string& call) {
  auto it = std::find(calls.begin(), calls.end(), call);
  return it == calls.end() ? -1 : it - calls.begin();
}

class StartUp : public testing::HostTest {
 protected:
  ~StartUp() override { unsetenv("QLET_SMOKE_HOTKEY"); }
  // A fresh program whose setup runs in the test.
  struct Program {
    fake::FakeShell shell;
    Host host{shell};
  };
  std::unique_ptr<Program> start(const std::function<void(fake::FakeShell&)>& prepare = {},
                                 const StartOptions& options = {}) {
    auto program = std::make_unique<Program>();
    program->shell.config_dir_value = config_dir();
    if (prepare) prepare(program->shell);
    clear_log();
    program->shell.start(app_config(options), program->host.handlers());
    return program;
  }
};

// The two pages share one web process's main thread: the capture window's
// page waits for the main window's first frame, or a bounded time, or the
// card being asked for, whichever comes first. Without the main window on
// screen (a start at login) there is nothing to wait for.
TEST_F(StartUp, CapturePageWaitsForTheMainWindowsFirstFrame) {
  struct Case {
    const char* name;
    bool background;
    std::function<void(Program&)> then;  // what happens after start; none: nothing yet
    bool capture_loaded;
  };
  const Case cases[] = {
      {"nothing yet", false, {}, false},
      {"main page drawn", false,
       [](Program& p) {
         p.shell.page_sends(kMainLabel, emit("qlet:main-drawn", "null"));
         p.shell.drain();
       },
       true},
      {"the bound runs out", false, [](Program& p) { p.shell.fake_window(kCaptureLabel)->page_deadline_passes(); },
       true},
      {"in the background", true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = start({}, StartOptions{.background = c.background});
    EXPECT_TRUE(program->shell.fake_window(kMainLabel)->page_loaded);
    if (c.then) c.then(*program);
    EXPECT_EQ(program->shell.fake_window(kCaptureLabel)->page_loaded, c.capture_loaded);
  }
  auto spec = app_config().windows;
  ASSERT_EQ(spec.size(), 2u);
  EXPECT_EQ(spec[1].load_page_within, kCapturePageWithin);
  EXPECT_EQ(spec[0].load_page_within, std::nullopt);
}

TEST_F(StartUp, MainDrawnLoadsTheCapturePageOnceOnTheMainThread) {
  auto program = start();
  auto& shell = program->shell;
  shell.calls.clear();
  shell.page_sends(kMainLabel, emit("qlet:main-drawn", "null"));
  EXPECT_FALSE(shell.fake_window(kCaptureLabel)->page_loaded) << "the listener only posts the work";
  shell.drain();
  shell.page_sends(kMainLabel, emit("qlet:main-drawn", "null"));
  shell.drain();
  shell.fake_window(kCaptureLabel)->page_deadline_passes();
  EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "capture.load_page"), 1);
}

TEST_F(StartUp, RestoresPositionThenBuildsTrayThenRegistersShortcut) {
  std::filesystem::create_directories(config_dir());
  std::ofstream(config_dir() / "capture-pos.json") << R"({"x":100,"y":200})";
  auto program = start();
  const auto& calls = program->shell.calls;
  auto placed = position_of(calls, "capture.set_position 100,200");
  auto tray = position_of(calls, "tray.build");
  auto shortcut = position_of(calls, "shortcuts.register " + std::to_string(kDefault.modifiers) + "+Space");
  ASSERT_NE(placed, -1);
  ASSERT_NE(tray, -1);
  ASSERT_NE(shortcut, -1);
  EXPECT_LT(placed, tray);
  EXPECT_LT(tray, shortcut);
  EXPECT_FALSE(program->shell.exit_status.has_value());
}

TEST_F(StartUp, TrayFailureEndsStartUp) {
  auto program = start([](fake::FakeShell& shell) { shell.tray_impl.fail_with = "no status area"; });
  EXPECT_EQ(program->shell.exit_status, 1);
  EXPECT_TRUE(program->shell.shortcuts_impl.registered.empty());
  // No listeners either.
  program->shell.page_sends(kMainLabel, emit("qlet:hotkey-changed", R"("Ctrl+KeyK")"));
  EXPECT_TRUE(program->shell.shortcuts_impl.registered.empty());
}

struct StartupShortcutCase {
  const char* name;
  std::optional<std::string> env;
  std::string expected_text;
};

TEST_F(StartUp, StartupShortcutComesFromTheEnvironmentWhenValidText) {
  const StartupShortcutCase cases[] = {
      {"unset", std::nullopt, "Cmd+Shift+Space"},
      {"set", "Ctrl+Alt+KeyK", "Ctrl+Alt+KeyK"},
      {"empty is valid text", "", ""},
      {"not UTF-8", "Ctrl+\xFF", "Cmd+Shift+Space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.env) setenv("QLET_SMOKE_HOTKEY", c.env->c_str(), 1);
    else unsetenv("QLET_SMOKE_HOTKEY");
    EXPECT_EQ(startup_shortcut(), c.expected_text);
  }
  setenv("QLET_SMOKE_HOTKEY", "Ctrl+Alt+KeyK", 1);
  auto program = start();
  EXPECT_EQ(program->shell.shortcuts_impl.registered,
            (std::vector<Shortcut>{{platform::kModCtrl | platform::kModAlt, "KeyK"}}));
}

struct PayloadCase {
  const char* payload;
  const char* shortcut;
};

TEST(HotkeyPayload, OnlyAJsonStringNamesTheShortcut) {
  const PayloadCase cases[] = {
      {R"("Ctrl+Alt+KeyK")", "Ctrl+Alt+KeyK"},
      {" \n\t\"Alt+Space\" \r\n", "Alt+Space"},
      {R"("")", ""},
      {R"("Cmd+\u0053hift+Space")", "Cmd+Shift+Space"},
      {"42", "Cmd+Shift+Space"},
      {"null", "Cmd+Shift+Space"},
      {"true", "Cmd+Shift+Space"},
      {R"(["Ctrl+KeyK"])", "Cmd+Shift+Space"},
      {R"({"shortcut":"Ctrl+KeyK"})", "Cmd+Shift+Space"},
      {"", "Cmd+Shift+Space"},
      {R"("unterminated)", "Cmd+Shift+Space"},
      {R"("Ctrl+KeyK" "Alt+KeyJ")", "Cmd+Shift+Space"},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkey_from_payload(c.payload), c.shortcut) << c.payload;
}

TEST_F(StartUp, HotkeyChangedReregistersOnTheDeliveringThread) {
  auto program = start();
  auto& shortcuts = program->shell.shortcuts_impl;
  program->shell.page_sends(kMainLabel, emit("qlet:hotkey-changed", R"("Ctrl+Alt+KeyK")"));
  EXPECT_EQ(shortcuts.registered, (std::vector<Shortcut>{{platform::kModCtrl | platform::kModAlt, "KeyK"}}));
  program->shell.page_sends(kMainLabel, emit("qlet:hotkey-changed", "42"));
  EXPECT_EQ(shortcuts.registered, std::vector<Shortcut>{kDefault});
}

TEST_F(StartUp, CaptureClosedIsCarriedOutOnTheMainThread) {
  auto program = start();
  auto& capture = *program->shell.fake_window(kCaptureLabel);
  capture.visible = true;
  program->shell.calls.clear();
  program->shell.page_sends(kCaptureLabel, emit("qlet:capture-closed", R"({"ignored":true})"));
  EXPECT_TRUE(capture.visible) << "the listener only posts the work";
  program->shell.drain();
  EXPECT_FALSE(capture.visible);
}

TEST_F(StartUp, CloseRequestOnlyHidesThatWindow) {
  for (const char* label : {kMainLabel, kCaptureLabel}) {
    SCOPED_TRACE(label);
    auto program = start();
    auto& window = *program->shell.fake_window(label);
    window.visible = true;
    program->shell.calls.clear();
    program->shell.request_close(label);
    EXPECT_FALSE(window.visible);
    // No position saved, no focus handed back, no guard.
    EXPECT_EQ(program->shell.calls, std::vector<std::string>{std::string(label) + ".hide"});
  }
}

struct ReopenCase {
  const char* name;
  bool pending;
  bool main_visible;
  bool capture_visible;
  std::optional<std::string> log_line;  // set: the main window is shown
};

TEST_F(StartUp, ReopenShowsMainWhenOwedOrNothingIsVisible) {
  const ReopenCase cases[] = {
      {"nothing visible", false, false, false, "dock reopen (pending=false, any_visible=false) -> show main"},
      {"main visible", false, true, false, std::nullopt},
      {"only capture visible", false, false, true, std::nullopt},
      {"owed while capture visible", true, false, true, "dock reopen (pending=true, any_visible=true) -> show main"},
      {"owed, nothing visible", true, false, false, "dock reopen (pending=true, any_visible=false) -> show main"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = start();
    auto& main = *program->shell.fake_window(kMainLabel);
    main.visible = c.main_visible;
    program->shell.fake_window(kCaptureLabel)->visible = c.capture_visible;
    PENDING_MAIN_RESTORE = c.pending;
    clear_log();
    program->shell.launch_again();
    EXPECT_EQ(log(), c.log_line ? std::vector<std::string>{*c.log_line} : std::vector<std::string>{});
    EXPECT_EQ(main.visible, c.log_line.has_value() || c.main_visible);
    if (c.log_line) {
      EXPECT_FALSE(PENDING_MAIN_RESTORE);
    }
    PENDING_MAIN_RESTORE = false;
  }
}

TEST_F(StartUp, OnlyReadClipboardHtmlIsServed) {
  auto program = start();
  auto& shell = program->shell;
  shell.pages_impl.delivered.clear();  // the start-up shortcut's status
  shell.clipboard_impl.contents = {.text = "纯文本", .html = "<b>纯文本</b>"};
  shell.page_sends(kCaptureLabel, R"({"kind":"invoke","id":1,"command":"read_clipboard_html","args":"{\"x\":1}"})");
  shell.page_sends(kCaptureLabel, R"({"kind":"invoke","id":2,"command":"READ_CLIPBOARD_HTML","args":"{}"})");
  shell.clipboard_impl.fail_with = "no display";
  shell.page_sends(kCaptureLabel, R"({"kind":"invoke","id":3,"command":"read_clipboard_html","args":"{}"})");

  std::vector<json> replies;
  for (const auto& text : shell.pages_impl.delivered[kCaptureLabel]) replies.push_back(json::parse(text));
  EXPECT_EQ(replies, (std::vector<json>{
                         {{"kind", "reply"}, {"id", 1}, {"ok", true},
                          {"value", {{"html", "<b>纯文本</b>"}, {"text", "纯文本"}}}},
                         {{"kind", "reply"}, {"id", 2}, {"ok", false},
                          {"error", "unknown command: READ_CLIPBOARD_HTML"}},
                         {{"kind", "reply"}, {"id", 3}, {"ok", false}, {"error", "clipboard: no display"}},
                     }));
  EXPECT_TRUE(shell.pages_impl.delivered[kMainLabel].empty());
}

TEST_F(StartUp, DroppedFilesReachOnlyThePageTheyWereDroppedOn) {
  auto program = start();
  auto& shell = program->shell;
  shell.pages_impl.delivered.clear();  // the start-up shortcut's status
  shell.drop_files(kCaptureLabel, {.x = 12,
                                   .y = 34,
                                   .files = {{"红.png", "image/png", std::string("\x89PNG\0\xFF", 6)},
                                             {"bad\xFFname.txt", "text/plain", "ab"}}});
  // Binary bytes survive as base64; a name that is not UTF-8 is repaired, not
  // a reason to lose the drop.
  EXPECT_EQ(shell.pages_impl.delivered[kCaptureLabel],
            std::vector<std::string>{
                R"({"files":[{"data":"iVBORwD/","name":"红.png","type":"image/png"},)"
                R"({"data":"YWI=","name":"bad)" "\xEF\xBF\xBD" R"(name.txt","type":"text/plain"}],"kind":"drop","x":12,"y":34})"});
  EXPECT_TRUE(shell.pages_impl.delivered[kMainLabel].empty());
}

struct OriginCase {
  const char* url;
  const char* origin;
};

TEST(PagePolicy, OriginsOfTheBuildSettings) {
  const OriginCase cases[] = {
      {"http://127.0.0.1:47780", "http://127.0.0.1:47780"},
      {"https://api.example.com/v2/", "https://api.example.com"},
      {"https://captcha.example.com/tcaptcha.js?appid=1#x", "https://captcha.example.com"},
      {"", ""},
      {"/relative/path", ""},
      {"http://", ""},
      {"https://evil.example.com 'unsafe-eval'", ""},
      {"https://a.example.com;script-src*", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_origin(c.url), c.origin) << c.url;
}

TEST(PagePolicy, AllowsOnlyOwnFilesTheServiceAndTheCaptchaScript) {
  std::string csp = content_security_policy("http://127.0.0.1:47780/", "https://captcha.example.com/tc.js");
  EXPECT_NE(csp.find("default-src 'self';"), std::string::npos) << csp;
  EXPECT_NE(csp.find("script-src 'self' https://captcha.example.com;"), std::string::npos) << csp;
  EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:47780;"), std::string::npos) << csp;
  EXPECT_NE(csp.find("frame-src 'none'"), std::string::npos) << csp;
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos) << csp;

  // No captcha script configured: the service's stand-in file only.
  std::string stand_in = content_security_policy("http://127.0.0.1:47780", "");
  EXPECT_NE(stand_in.find("script-src 'self' http://127.0.0.1:47780/dev/captcha.js;"), std::string::npos)
      << stand_in;

  // Empty settings: the page's own origin only.
  std::string own = content_security_policy("", "");
  EXPECT_NE(own.find("script-src 'self';"), std::string::npos) << own;
  EXPECT_NE(own.find("connect-src 'self';"), std::string::npos) << own;
}

}  // namespace
}  // namespace qlet
