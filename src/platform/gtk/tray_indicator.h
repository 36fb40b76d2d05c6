// The tray through Ayatana AppIndicator (a StatusNotifierItem with a
// dbusmenu; the library falls back to an XEmbed icon without a host).
#pragma once

#include <filesystem>
#include <optional>

#include "platform/shell.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace qlet::gtk {

// The icon built into the program, written under the user's cache folder so
// a tray host or the window manager can read it; none when that fails.
std::optional<std::filesystem::path> builtin_icon_file();

class IndicatorTray : public platform::Tray {
 public:
  IndicatorTray();
  ~IndicatorTray() override;
  // Main thread.
  platform::Status build(const platform::TraySpec& spec) override;
  platform::Status set_status(const std::string& label, const std::string& line) override;
  platform::Status set_offer(const std::string& label) override;

 private:
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* status_line_ = nullptr;  // first in the menu, hidden while empty
  GtkWidget* offer_ = nullptr;        // next, hidden while nothing is offered
  std::function<void(const std::string&)> on_item_;
};

}  // namespace qlet::gtk
