#include "focus.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "log.h"

namespace qlet::focus {

namespace {

// Two records, each behind its own mutex; no code path holds both at once.
struct Prev {
  std::mutex mutex;
  std::optional<platform::RunningApp> app;
};

struct SelfFrontmost {
  std::mutex mutex;
  bool value = false;
};

Prev& PREV() {
  static Prev prev;
  return prev;
}

SelfFrontmost& SELF_FRONTMOST() {
  static SelfFrontmost self;
  return self;
}

void set_self_frontmost(bool value) {
  std::lock_guard lock(SELF_FRONTMOST().mutex);
  SELF_FRONTMOST().value = value;
}

std::string pid_text(int32_t pid) { return std::to_string(pid); }

}  // namespace

void remember(App& app) {
  platform::Workspace& workspace = app.shell.workspace();
  std::optional<platform::RunningApp> front = workspace.frontmost_application();
  if (!front) {
    app_log("[focus] remember: no frontmost application");
    return;
  }
  if (front->pid == workspace.own_pid()) {
    app_log("[focus] skip self (pid " + pid_text(front->pid) + ")");
    set_self_frontmost(true);
    return;
  }
  app_log("[focus] remember: " + front->name + " (pid " + pid_text(front->pid) + ")");
  set_self_frontmost(false);
  std::lock_guard lock(PREV().mutex);
  PREV().app = std::move(front);
}

void restore(App& app) {
  std::lock_guard lock(PREV().mutex);
  std::optional<platform::RunningApp> prev = std::exchange(PREV().app, std::nullopt);
  if (!prev) return;

  platform::Workspace& workspace = app.shell.workspace();
  const std::string who = prev->name + " (pid " + pid_text(prev->pid) + ")";
  std::optional<platform::RunningApp> running = workspace.running_application(prev->pid);
  if (!running) {
    app_log("[focus] restore: " + who + " already gone");
    return;
  }
  if (running->pid == workspace.own_pid()) {
    app_log("[focus] restore skip self: " + prev->name);
    return;
  }
  const bool ok = workspace.activate(prev->pid);
  app_log("[focus] restore: " + prev->name + " activate ok=" + (ok ? "true" : "false"));
}

bool self_frontmost() {
  std::lock_guard lock(SELF_FRONTMOST().mutex);
  return SELF_FRONTMOST().value;
}

}  // namespace qlet::focus
