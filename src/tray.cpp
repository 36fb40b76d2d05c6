#include "tray.h"

namespace qlet {

platform::Status build_tray(App&) { return platform::Status::success(); }

}  // namespace qlet
