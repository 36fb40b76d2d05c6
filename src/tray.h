// The tray icon, its three-item menu and the item of an offered copy.
#pragma once

#include <functional>

#include "app.h"

namespace qlet {

// A failure ends start-up. `take_offer` runs when the user chooses the
// offer item (set with Tray::set_offer).
platform::Status build_tray(App& app, std::function<void()> take_offer = {});

// The number of captures the service does not have yet, as the main page
// counts them: beside the icon and as a line of the menu; nothing when zero.
void show_unsent(App& app, int count);

}  // namespace qlet
