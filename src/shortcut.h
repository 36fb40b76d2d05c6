// The global capture shortcut and its text form ("Cmd+Shift+Space").
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app.h"

namespace qlet {

inline constexpr const char* kDefaultShortcut = "Cmd+Shift+Space";

std::optional<platform::Shortcut> parse_shortcut(std::string_view text);
void register_shortcut(App& app, const std::string& text);
// Logs which system service carries the shortcut (and, on a Wayland session
// without the portal, why the X11 grab is used instead).
void log_shortcut_service(App& app);
// Unregisters the global shortcut while the user records a new one; the next
// register_shortcut brings one back.
void pause_shortcut(App& app);

}  // namespace qlet
