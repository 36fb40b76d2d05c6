// The tray icon and its three-item menu.
#pragma once

#include "app.h"

namespace qlet {

// A failure ends start-up.
platform::Status build_tray(App& app);

}  // namespace qlet
