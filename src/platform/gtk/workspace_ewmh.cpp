#include "platform/gtk/workspace_ewmh.h"

#include <unistd.h>

namespace qlet::gtk {

// Placeholder until the EWMH queries land.
EwmhWorkspace::EwmhWorkspace(std::function<std::vector<unsigned long>()> own_toplevels)
    : own_toplevels_(std::move(own_toplevels)) {}
std::optional<platform::RunningApp> EwmhWorkspace::frontmost_application() { return std::nullopt; }
std::optional<platform::RunningApp> EwmhWorkspace::running_application(int32_t) { return std::nullopt; }
bool EwmhWorkspace::activate(int32_t) { return false; }
int32_t EwmhWorkspace::own_pid() { return static_cast<int32_t>(getpid()); }

}  // namespace qlet::gtk
