#include "platform/fake/fake_shell.h"

namespace qlet::fake {

using platform::Result;
using platform::Status;

namespace {
std::string key_of(const platform::Shortcut& s) {
  return std::to_string(s.modifiers) + "+" + s.code;
}
}  // namespace

FakeWindow::FakeWindow(FakeShell& shell, platform::WindowSpec spec)
    : shell_(shell), spec_(std::move(spec)) {
  visible = spec_.visible_at_start;
  page_loaded = !spec_.load_page_within;
}

Status FakeWindow::record(const std::string& op) {
  shell_.note(spec_.label + "." + op);
  auto it = failures.find(op);
  if (it != failures.end()) return Status::failure(it->second);
  return Status::success();
}

Result<bool> FakeWindow::is_visible() {
  if (auto s = record("is_visible"); !s.ok()) return Result<bool>::failure(s.error);
  return Result<bool>::success(visible);
}

Status FakeWindow::show() {
  auto s = record("show");
  if (s.ok()) visible = true;
  return s;
}

Status FakeWindow::hide() {
  auto s = record("hide");
  if (s.ok()) visible = has_input_focus = false;
  return s;
}

Status FakeWindow::unminimize() {
  auto s = record("unminimize");
  if (s.ok()) minimized = false;
  return s;
}

Status FakeWindow::focus() {
  auto s = record("focus");
  if (s.ok() && visible) {
    shell_.workspace_impl.frontmost = FakeWorkspace::kOwnPid;
    has_input_focus = true;
  }
  return s;
}

Status FakeWindow::set_visible_on_all_workspaces(bool on) {
  auto s = record(std::string("set_visible_on_all_workspaces ") + (on ? "true" : "false"));
  if (s.ok()) on_all_workspaces = on;
  return s;
}

Result<platform::Position> FakeWindow::outer_position() {
  if (auto s = record("outer_position"); !s.ok()) return Result<platform::Position>::failure(s.error);
  return Result<platform::Position>::success(position);
}

Status FakeWindow::set_position(platform::Position p) {
  auto s = record("set_position " + std::to_string(p.x) + "," + std::to_string(p.y));
  if (s.ok()) position = p;
  return s;
}

Status FakeWindow::start_drag() { return record("start_drag"); }

Status FakeWindow::hold_keys() {
  auto s = record("hold_keys");
  if (s.ok()) holding_keys = true;
  return s;
}

void FakeWindow::release_keys() {
  if (!holding_keys) return;
  record("release_keys");
  holding_keys = false;
}

void FakeWindow::release_keys_when_focused() {
  if (!holding_keys) return;
  record("release_keys_when_focused");
  if (has_input_focus) holding_keys = false;
}

void FakeWindow::load_page() {
  if (page_loaded) return;
  record("load_page");
  page_loaded = true;
}

void FakeWindow::page_deadline_passes() {
  if (spec_.load_page_within) load_page();
}

std::optional<platform::RunningApp> FakeWorkspace::frontmost_application() {
  shell_.note("workspace.frontmost");
  if (!frontmost) return std::nullopt;
  if (*frontmost == kOwnPid) return platform::RunningApp{kOwnPid, "Quillet"};
  auto it = apps.find(*frontmost);
  if (it == apps.end()) return std::nullopt;
  auto names = programs.find(it->first);
  return platform::RunningApp{it->first, it->second,
                              names == programs.end() ? std::vector<std::string>{it->second} : names->second};
}

std::optional<platform::RunningApp> FakeWorkspace::running_application(int32_t pid) {
  if (pid == kOwnPid) return platform::RunningApp{kOwnPid, "Quillet"};
  auto it = apps.find(pid);
  if (it == apps.end()) return std::nullopt;
  return platform::RunningApp{it->first, it->second};
}

bool FakeWorkspace::activate(int32_t pid) {
  shell_.note("workspace.activate " + std::to_string(pid));
  if (refuse_activation) return false;
  frontmost = pid;
  return true;
}

Status FakeShortcuts::unregister_all() {
  shell_.note("shortcuts.unregister_all");
  registered.clear();
  handlers_.clear();
  waiting_.reset();
  return Status::success();
}

std::optional<platform::ShortcutBinding> FakeShortcuts::register_shortcut(
    const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
    std::function<void(const platform::ShortcutBinding&)> later) {
  shell_.note("shortcuts.register " + key_of(s));
  if (answer_later) {
    waiting_ = Waiting{s, std::move(handler), std::move(later)};
    return std::nullopt;
  }
  if (!refuse_with.empty()) return platform::ShortcutBinding{Status::failure(refuse_with)};
  if (auto it = refuse_code.find(s.code); it != refuse_code.end()) {
    return platform::ShortcutBinding{Status::failure(it->second)};
  }
  registered.push_back(s);
  handlers_[key_of(s)] = std::move(handler);
  return platform::ShortcutBinding{};
}

void FakeShortcuts::answer(const platform::ShortcutBinding& binding) {
  if (!waiting_) return;
  Waiting w = std::move(*waiting_);
  waiting_.reset();
  if (binding.status.ok()) {
    registered.push_back(w.shortcut);
    handlers_[key_of(w.shortcut)] = std::move(w.handler);
  }
  w.later(binding);
}

bool FakeShortcuts::press(const platform::Shortcut& s) {
  auto it = handlers_.find(key_of(s));
  if (it == handlers_.end()) return false;
  it->second(platform::KeyState::Pressed);
  return true;
}

bool FakeShortcuts::release(const platform::Shortcut& s) {
  auto it = handlers_.find(key_of(s));
  if (it == handlers_.end()) return false;
  it->second(platform::KeyState::Released);
  return true;
}

Status FakeTray::build(const platform::TraySpec& spec) {
  shell_.note("tray.build");
  if (!fail_with.empty()) return Status::failure(fail_with);
  built = spec;
  return Status::success();
}

Status FakeTray::set_status(const std::string& new_label, const std::string& new_line) {
  shell_.note("tray.set_status '" + new_label + "' '" + new_line + "'");
  label = new_label;
  line = new_line;
  return Status::success();
}

Status FakeTray::set_offer(const std::string& new_offer) {
  shell_.note("tray.set_offer '" + new_offer + "'");
  offer = new_offer;
  return Status::success();
}

void FakeTray::choose(const std::string& id) {
  if (built && built->on_item) built->on_item(id);
}

Result<platform::ClipboardFlavours> FakeClipboard::read(std::chrono::milliseconds per_flavour) {
  using R = Result<platform::ClipboardFlavours>;
  ++reads;
  read_limit = per_flavour;
  if (!fail_with.empty()) return R::failure(fail_with);
  platform::ClipboardFlavours got;
  auto text = request(contents.text);
  if (!text) return R::failure(platform::kTextUnanswered);
  got.text = std::move(*text);
  auto html = request(contents.html);
  got.html_late = !html;
  got.html = html.value_or(std::nullopt);
  return R::success(std::move(got));
}

Result<std::optional<std::string>> FakeClipboard::read_text(std::chrono::milliseconds limit) {
  using Text = Result<std::optional<std::string>>;
  ++reads;
  read_limit = limit;
  if (!fail_with.empty()) return Text::failure(fail_with);
  auto text = request(contents.text);
  if (!text) return Text::failure(platform::kTextUnanswered);
  return Text::success(std::move(*text));
}

std::optional<std::optional<std::string>> FakeClipboard::request(const std::optional<std::string>& flavour) {
  if (answers_left) {
    if (*answers_left == 0) {
      ++unanswered;
      return std::nullopt;
    }
    --*answers_left;
  }
  return flavour;
}

Status FakeClipboard::watch(std::function<void(bool ours)> changed) {
  changed_ = std::move(changed);
  return Status::success();
}

void FakeClipboard::copy(const std::string& text, bool ours, std::optional<int> answers) {
  contents = {text, std::nullopt};
  answers_left = answers;
  if (changed_) changed_(ours);
}

void FakePages::post_to_all(const std::string& json) {
  for (const auto& label : labels) delivered[label].push_back(json);
}

void FakePages::post_to(const std::string& label, const std::string& json) {
  delivered[label].push_back(json);
}

FakeShell::FakeShell() = default;

void FakeShell::note(const std::string& call) { calls.push_back(call); }

void FakeShell::start(const platform::AppConfig& config, platform::Handlers h) {
  handlers = std::move(h);
  for (const auto& spec : config.windows) {
    windows_[spec.label] = std::make_unique<FakeWindow>(*this, spec);
  }
  if (handlers.setup) handlers.setup();
}

int FakeShell::run(const platform::AppConfig& config, platform::Handlers h) {
  start(config, std::move(h));
  drain();
  return exit_status.value_or(0);
}

void FakeShell::exit(int status) {
  note("shell.exit " + std::to_string(status));
  exit_status = status;
}

void FakeShell::post(std::function<void()> work) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(work));
}

void FakeShell::drain() {
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

platform::Window* FakeShell::window(const std::string& label) { return fake_window(label); }

FakeWindow* FakeShell::fake_window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<std::vector<platform::Monitor>> FakeShell::monitors() {
  if (!monitors_fail_with.empty()) {
    return Result<std::vector<platform::Monitor>>::failure(monitors_fail_with);
  }
  return Result<std::vector<platform::Monitor>>::success(monitor_list);
}

void FakeShell::page_sends(const std::string& label, const std::string& json) {
  if (handlers.page_message) handlers.page_message(label, json);
}

void FakeShell::drop_files(const std::string& label, const platform::FileDrop& drop) {
  if (handlers.file_drop) handlers.file_drop(label, drop);
}

void FakeShell::request_close(const std::string& label) {
  if (handlers.close_requested) handlers.close_requested(label);
}

void FakeShell::launch_again() {
  bool any_visible = false;
  for (auto& [label, w] : windows_) any_visible = any_visible || w->visible;
  if (handlers.reopen) handlers.reopen(any_visible);
}

}  // namespace qlet::fake
