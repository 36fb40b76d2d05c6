// The tray icon and its three-item menu.
#pragma once

#include "app.h"

namespace qlet {

// A failure ends start-up.
platform::Status build_tray(App& app);

// The number of captures the service does not have yet, as the main page
// counts them: beside the icon and as a line of the menu; nothing when zero.
void show_unsent(App& app, int count);

}  // namespace qlet
