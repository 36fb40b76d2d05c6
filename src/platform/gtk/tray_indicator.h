// The tray through Ayatana AppIndicator (a StatusNotifierItem with a
// dbusmenu; the library falls back to an XEmbed icon without a host).
#pragma once

#include "platform/shell.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace qlet::gtk {

class IndicatorTray : public platform::Tray {
 public:
  IndicatorTray();
  ~IndicatorTray() override;
  // Main thread.
  platform::Status build(const platform::TraySpec& spec) override;

 private:
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::function<void(const std::string&)> on_item_;
};

}  // namespace qlet::gtk
