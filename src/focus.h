// Recording the frontmost application before the capture window shows, and
// handing the focus back to it afterwards.
#pragma once

#include "app.h"

namespace qlet::focus {

void remember(App& app);
void restore(App& app);
bool self_frontmost();

}  // namespace qlet::focus
