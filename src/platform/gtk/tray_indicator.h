// The tray through Ayatana AppIndicator.
#pragma once

#include "platform/shell.h"

namespace qlet::gtk {

class IndicatorTray : public platform::Tray {
 public:
  IndicatorTray();
  ~IndicatorTray() override;
  platform::Status build(const platform::TraySpec& spec) override;
};

}  // namespace qlet::gtk
