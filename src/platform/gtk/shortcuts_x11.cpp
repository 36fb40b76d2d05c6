#include "platform/gtk/shortcuts_x11.h"

namespace qlet::gtk {

// Placeholder until the X11 grab lands.
X11Shortcuts::X11Shortcuts() = default;
X11Shortcuts::~X11Shortcuts() = default;
platform::Status X11Shortcuts::unregister_all() { return platform::Status::success(); }
platform::Status X11Shortcuts::register_shortcut(const platform::Shortcut&,
                                                 std::function<void(platform::KeyState)>) {
  return platform::Status::failure("not implemented");
}

}  // namespace qlet::gtk
