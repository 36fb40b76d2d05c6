// The frontmost application and activation through EWMH.
#pragma once

#include <functional>
#include <vector>

#include "platform/shell.h"

namespace qlet::gtk {

// Main thread only, like every Xlib call on GDK's display.
class EwmhWorkspace : public platform::Workspace {
 public:
  // `own_toplevels` lists the X window ids of our own toplevels (main thread).
  explicit EwmhWorkspace(std::function<std::vector<unsigned long>()> own_toplevels);
  std::optional<platform::RunningApp> frontmost_application() override;
  std::optional<platform::RunningApp> running_application(int32_t pid) override;
  bool activate(int32_t pid) override;
  int32_t own_pid() override;

 private:
  std::function<std::vector<unsigned long>()> own_toplevels_;
  // The window that was active when its application was last seen in front,
  // so activation returns to that window rather than any of the same pid.
  unsigned long last_front_window_ = 0;
  int32_t last_front_pid_ = 0;
};

}  // namespace qlet::gtk
