// What kind of desktop session the program runs in.
#pragma once

#include <string_view>

namespace qlet::platform {

// A Wayland session: the compositor names its socket (WAYLAND_DISPLAY) or
// the login manager says so (XDG_SESSION_TYPE); either may be missing.
inline bool is_wayland_session(const char* wayland_display, const char* session_type) {
  if (wayland_display && wayland_display[0]) return true;
  return session_type && std::string_view(session_type) == "wayland";
}

}  // namespace qlet::platform
