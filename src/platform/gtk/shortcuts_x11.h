// Global hot keys on X11: XGrabKey on the root window.
#pragma once

#include "platform/shell.h"

namespace qlet::gtk {

class X11Shortcuts : public platform::GlobalShortcuts {
 public:
  X11Shortcuts();
  ~X11Shortcuts() override;
  platform::Status unregister_all() override;
  platform::Status register_shortcut(const platform::Shortcut& s,
                                     std::function<void(platform::KeyState)> handler) override;
};

}  // namespace qlet::gtk
