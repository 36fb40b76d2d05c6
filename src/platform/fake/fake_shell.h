// In-process shell for tests: simulates windows, other applications, keys,
// the tray and the clipboard, and records every call in order.
//
// Single-threaded by design: post() queues work that drain() runs, so a test
// decides when "the main thread" gets to run.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qlet::fake {

class FakeShell;

class FakeWindow : public platform::Window {
 public:
  FakeWindow(FakeShell& shell, platform::WindowSpec spec);

  std::string label() const override { return spec_.label; }
  platform::Result<bool> is_visible() override;
  platform::Status show() override;
  platform::Status hide() override;
  platform::Status unminimize() override;
  platform::Status focus() override;
  platform::Status set_visible_on_all_workspaces(bool on) override;
  platform::Result<platform::Position> outer_position() override;
  platform::Status set_position(platform::Position p) override;
  platform::Status start_drag() override;
  platform::Status hold_keys() override;
  void release_keys() override;
  // A fake window has the input focus from its focus() until its hide();
  // without it the keys stay held.
  void release_keys_when_focused() override;
  void load_page() override;
  // Simulates the spec's load_page_within running out.
  void page_deadline_passes();

  const platform::WindowSpec& spec() const { return spec_; }

  // Simulated state, open to tests.
  bool visible = false;
  bool minimized = false;
  bool on_all_workspaces = false;
  bool holding_keys = false;
  bool has_input_focus = false;
  bool page_loaded = false;  // from the start unless the spec sets load_page_within
  platform::Position position{};
  // Make the next calls of one operation fail ("is_visible", "show", ...).
  std::map<std::string, std::string> failures;

 private:
  platform::Status record(const std::string& op);
  FakeShell& shell_;
  platform::WindowSpec spec_;
};

// Other applications and which one is in front.
class FakeWorkspace : public platform::Workspace {
 public:
  explicit FakeWorkspace(FakeShell& shell) : shell_(shell) {}
  std::optional<platform::RunningApp> frontmost_application() override;
  std::optional<platform::RunningApp> running_application(int32_t pid) override;
  bool activate(int32_t pid) override;
  int32_t own_pid() override { return kOwnPid; }

  static constexpr int32_t kOwnPid = 4242;
  std::map<int32_t, std::string> apps;  // running applications other than us
  // The program names of an app (RunningApp::programs); its name when absent.
  std::map<int32_t, std::vector<std::string>> programs;
  std::optional<int32_t> frontmost;     // pid; kOwnPid for ourselves
  bool refuse_activation = false;

 private:
  FakeShell& shell_;
};

class FakeShortcuts : public platform::GlobalShortcuts {
 public:
  explicit FakeShortcuts(FakeShell& shell) : shell_(shell) {}
  platform::Status unregister_all() override;
  std::optional<platform::ShortcutBinding> register_shortcut(
      const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
      std::function<void(const platform::ShortcutBinding&)> later) override;
  platform::ShortcutService service() const override { return service_value; }
  std::string service_note() const override { return service_note_value; }
  // With answer_later, registrations wait for answer(): the portal's way.
  void answer(const platform::ShortcutBinding& binding);
  bool answer_later = false;
  platform::ShortcutService service_value = platform::ShortcutService::X11;
  std::string service_note_value;

  // Simulates the user pressing or releasing the registered combination.
  bool press(const platform::Shortcut& s);
  bool release(const platform::Shortcut& s);

  std::vector<platform::Shortcut> registered;
  std::string refuse_with;  // non-empty: registration fails with this text
  std::map<std::string, std::string> refuse_code;  // key code -> the error its registrations fail with

 private:
  FakeShell& shell_;
  std::map<std::string, std::function<void(platform::KeyState)>> handlers_;
  struct Waiting {
    platform::Shortcut shortcut;
    std::function<void(platform::KeyState)> handler;
    std::function<void(const platform::ShortcutBinding&)> later;
  };
  std::optional<Waiting> waiting_;
};

class FakeTray : public platform::Tray {
 public:
  explicit FakeTray(FakeShell& shell) : shell_(shell) {}
  platform::Status build(const platform::TraySpec& spec) override;
  platform::Status set_status(const std::string& label, const std::string& line) override;
  platform::Status set_offer(const std::string& label) override;
  // Simulates choosing a menu item.
  void choose(const std::string& id);

  std::optional<platform::TraySpec> built;
  std::string label;
  std::string line;
  std::string offer;
  std::string fail_with;

 private:
  FakeShell& shell_;
};

class FakeClipboard : public platform::Clipboard {
 public:
  platform::Result<platform::ClipboardFlavours> read(std::chrono::milliseconds per_flavour) override;
  platform::Result<std::optional<std::string>> read_text(std::chrono::milliseconds limit) override;
  platform::Status watch(std::function<void(bool ours)> changed) override;
  // Simulates a copy: someone else's unless `ours`; the watcher hears of it.
  // An owner given `answers` serves that many requests (one per flavour
  // read) and then none: a further request is left unanswered.
  void copy(const std::string& text, bool ours = false, std::optional<int> answers = std::nullopt);

  platform::ClipboardFlavours contents;
  std::string fail_with;
  int reads = 0;
  std::optional<std::chrono::milliseconds> read_limit;  // the last read()'s or read_text()'s
  std::optional<int> answers_left;
  // Requests the owner never answered (the real clipboard waits on each for
  // half a minute before it gives up).
  int unanswered = 0;

 private:
  // None when the owner leaves the request unanswered.
  std::optional<std::optional<std::string>> request(const std::optional<std::string>& flavour);
  std::function<void(bool)> changed_;
};

class FakePages : public platform::Pages {
 public:
  void post_to_all(const std::string& json) override;
  void post_to(const std::string& label, const std::string& json) override;
  // Messages delivered to each page, by window label.
  std::map<std::string, std::vector<std::string>> delivered;
  std::vector<std::string> labels{"main", "capture"};
};

class FakeShell : public platform::Shell {
 public:
  FakeShell();

  int run(const platform::AppConfig& config, platform::Handlers handlers) override;
  void exit(int status) override;
  void post(std::function<void()> work) override;

  platform::Window* window(const std::string& label) override;
  bool focus_raises_all_windows() const override { return raises_all_windows; }
  platform::Result<std::vector<platform::Monitor>> monitors() override;
  std::optional<std::filesystem::path> config_dir() override { return config_dir_value; }
  std::optional<std::filesystem::path> download_dir() override { return download_dir_value; }
  std::optional<std::filesystem::path> data_dir() override { return data_dir_value; }
  platform::AutostartDirs autostart_dirs() override { return autostart_dirs_value; }
  std::optional<std::filesystem::path> program_file() override { return program_file_value; }

  platform::GlobalShortcuts& shortcuts() override { return shortcuts_impl; }
  platform::Tray& tray() override { return tray_impl; }
  platform::Clipboard& clipboard() override { return clipboard_impl; }
  platform::Workspace& workspace() override { return workspace_impl; }
  platform::Pages& pages() override { return pages_impl; }

  // Creates the windows and runs the setup handler without entering a loop,
  // so a test can drive the running program step by step.
  void start(const platform::AppConfig& config, platform::Handlers handlers);
  // Runs queued main-thread work until none is left.
  void drain();
  FakeWindow* fake_window(const std::string& label);
  // Simulates a page sending a bridge message.
  void page_sends(const std::string& label, const std::string& json);
  // Simulates the user dropping local files on a window's page.
  void drop_files(const std::string& label, const platform::FileDrop& drop);
  // Simulates the user closing a window with its close button.
  void request_close(const std::string& label);
  // Simulates launching the program again while it runs.
  void launch_again();

  void note(const std::string& call);  // appends to `calls`
  std::vector<std::string> calls;      // "capture.show", "workspace.activate 17", ...

  std::vector<platform::Monitor> monitor_list{{0, 0, 1920, 1080}};
  std::string monitors_fail_with;
  std::optional<std::filesystem::path> config_dir_value;
  std::optional<std::filesystem::path> download_dir_value;
  std::optional<std::filesystem::path> data_dir_value;
  platform::AutostartDirs autostart_dirs_value;
  std::optional<std::filesystem::path> program_file_value{"/usr/bin/quillet"};
  std::optional<int> exit_status;
  // As on macOS unless a test says otherwise.
  bool raises_all_windows = true;

  FakeWorkspace workspace_impl{*this};
  FakeShortcuts shortcuts_impl{*this};
  FakeTray tray_impl{*this};
  FakeClipboard clipboard_impl;
  FakePages pages_impl;
  platform::Handlers handlers;

 private:
  std::map<std::string, std::unique_ptr<FakeWindow>> windows_;
  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace qlet::fake
