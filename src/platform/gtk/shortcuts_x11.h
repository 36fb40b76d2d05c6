// Global hot keys on X11: XGrabKey on the root window.
#pragma once

#include <memory>

#include "platform/shell.h"

namespace qlet::gtk {

class X11Shortcuts : public platform::GlobalShortcuts {
 public:
  X11Shortcuts();
  ~X11Shortcuts() override;
  // Both may be called from any thread; the grabs happen on the main thread.
  platform::Status unregister_all() override;
  platform::Status register_shortcut(const platform::Shortcut& s,
                                     std::function<void(platform::KeyState)> handler) override;

  struct Grabs;

 private:
  std::unique_ptr<Grabs> grabs_;
};

}  // namespace qlet::gtk
