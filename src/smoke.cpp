#include "smoke.h"

namespace qlet {

void spike_boot_probes(App&) {}

}  // namespace qlet
