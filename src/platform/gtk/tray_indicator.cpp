#include "platform/gtk/tray_indicator.h"

namespace qlet::gtk {

// Placeholder until the indicator lands.
IndicatorTray::IndicatorTray() = default;
IndicatorTray::~IndicatorTray() = default;
platform::Status IndicatorTray::build(const platform::TraySpec&) { return platform::Status::success(); }

}  // namespace qlet::gtk
