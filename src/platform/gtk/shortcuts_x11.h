// Global hot keys on X11: XGrabKey on the root window. On a Wayland session
// the grab goes through XWayland and sees keys only while an X11 window has
// the keyboard.
#pragma once

#include <memory>
#include <string>

#include "platform/shell.h"

namespace qlet::gtk {

class X11Shortcuts : public platform::GlobalShortcuts {
 public:
  // `wayland_note`: why a Wayland session uses the grab (empty on X11).
  explicit X11Shortcuts(bool on_wayland = false, std::string wayland_note = {});
  ~X11Shortcuts() override;
  // Both may be called from any thread; the grabs happen on the main thread.
  platform::Status unregister_all() override;
  std::optional<platform::ShortcutBinding> register_shortcut(
      const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
      std::function<void(const platform::ShortcutBinding&)> later) override;
  platform::ShortcutService service() const override {
    return on_wayland_ ? platform::ShortcutService::XWayland : platform::ShortcutService::X11;
  }
  std::string service_note() const override { return wayland_note_; }

  struct Grabs;

 private:
  std::unique_ptr<Grabs> grabs_;
  bool on_wayland_;
  std::string wayland_note_;
};

}  // namespace qlet::gtk
