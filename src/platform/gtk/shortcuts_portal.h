// Global shortcuts through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts) on the session bus, for Wayland
// sessions, where a key grab sees only X11 windows.
//
// Each registration is a portal session of its own holding one shortcut,
// "capture", offered with the combination as its preferred trigger: the
// desktop may ask the user to confirm it in a dialog, or keep a trigger the
// user chose there before (the answer says which). Every call answers with
// a Request object whose Response signal carries the outcome. Activated and
// Deactivated are the press and the release.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/shell.h"

namespace qlet::gtk {

class PortalShortcuts : public platform::GlobalShortcuts {
 public:
  // Whether a portal on `bus` offers global shortcuts; when not, `why_not`
  // says why. Waits for the bus's answer (a few seconds at most).
  static bool available(GDBusConnection* bus, std::string& why_not);

  explicit PortalShortcuts(GDBusConnection* bus);
  ~PortalShortcuts() override;
  // Both may be called from any thread; the portal is spoken to on the main thread.
  platform::Status unregister_all() override;
  std::optional<platform::ShortcutBinding> register_shortcut(
      const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
      std::function<void(const platform::ShortcutBinding&)> later) override;
  platform::ShortcutService service() const override { return platform::ShortcutService::Portal; }
  std::string service_note() const override { return {}; }

  struct Sessions;

 private:
  std::unique_ptr<Sessions> sessions_;
};

}  // namespace qlet::gtk
