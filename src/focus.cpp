#include "focus.h"

namespace qlet::focus {

void remember(App&) {}
void restore(App&) {}
bool self_frontmost() { return false; }

}  // namespace qlet::focus
