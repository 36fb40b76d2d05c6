// A running host on the fake backend for the capture, shortcut, focus,
// position, tray and smoke tests: both windows built from the real window
// set, the host log redirected into a temporary folder, and the process-wide
// host state reset before every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <fstream>
#include <string>
#include <vector>

#include "app.h"
#include "bridge.h"
#include "capture.h"
#include "focus.h"
#include "lib.h"
#include "platform/fake/fake_shell.h"
#include "shortcut.h"

namespace qlet::platform {
inline void PrintTo(const Shortcut& s, std::ostream* os) {
  *os << "{modifiers " << s.modifiers << ", " << s.code << "}";
}
}  // namespace qlet::platform

namespace qlet::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qlet-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The program on the fake shell with its real handlers: setup has run (tray
// built, default shortcut registered, listeners installed) and the main page
// has drawn its first frame, so the capture window's page has loaded too.
struct World {
  fake::FakeShell shell;
  Host host{shell};
  App& app = host.app();

  explicit World(const platform::AppConfig& config = app_config()) {
    shell.start(config, host.handlers());
    shell.page_sends(kMainLabel, R"({"kind":"emit","event":"qlet:main-drawn","payload":"null"})");
    shell.drain();
    // Emitting is part of the observable order of a show.
    app.bridge.listen("qlet:capture-shown", [this](const std::string& payload) {
      shell.note("emit qlet:capture-shown " + payload);
    });
  }
  // What the user does.
  void press() { shell.shortcuts_impl.press(*parse_shortcut(kDefaultShortcut)); }
  void release() { shell.shortcuts_impl.release(*parse_shortcut(kDefaultShortcut)); }
  void choose(const std::string& tray_item) { shell.tray_impl.choose(tray_item); }
  // What the capture page does after a send.
  void page_closes_capture() {
    shell.page_sends(kCaptureLabel, R"({"kind":"emit","event":"qlet:capture-closed","payload":"null"})");
    shell.drain();
  }
  fake::FakeWindow& main() { return *shell.fake_window(kMainLabel); }
  fake::FakeWindow& capture() { return *shell.fake_window(kCaptureLabel); }
};

// The flags and the focus records are process-wide: put them back to how a
// fresh process starts, using only the public operations.
inline void reset_host_state() {
  MAIN_TEMP_HIDDEN = false;
  MAIN_HIDDEN_AT_SHOW = false;
  PENDING_MAIN_RESTORE = false;
  World scratch;
  scratch.shell.workspace_impl.apps = {{1, "scratch"}};
  scratch.shell.workspace_impl.frontmost = 1;
  focus::remember(scratch.app);  // self-frontmost false
  focus::restore(scratch.app);   // recorded application emptied
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    setenv("XDG_STATE_HOME", (tmp_.path() / "state").c_str(), 1);
    fs::create_directories(tmp_.path() / "state" / "com.quillet.app");
    reset_host_state();
    clear_log();
    world_.shell.config_dir_value = config_dir();
    world_.shell.calls.clear();
  }

  fs::path config_dir() const { return tmp_.path() / "config" / "com.quillet.app"; }
  fs::path log_path() const { return tmp_.path() / "state" / "com.quillet.app" / "quillet-app.log"; }
  void clear_log() { std::ofstream(log_path(), std::ios::trunc); }

  // Logged messages without their "[YYYY-MM-DD HH:MM:SS] " stamps.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) {
      EXPECT_TRUE(line.size() >= 22 && line[0] == '[' && line[20] == ']' && line[21] == ' ') << line;
      lines.push_back(line.size() >= 22 ? line.substr(22) : line);
    }
    return lines;
  }

  World& world() { return world_; }
  fake::FakeShell& shell() { return world_.shell; }
  App& app() { return world_.app; }
  fake::FakeWindow& main() { return world_.main(); }
  fake::FakeWindow& capture() { return world_.capture(); }

  TempDir tmp_;
  World world_;
};

}  // namespace qlet::testing
