// Unattended boot checks, on only with QLET_SMOKE=1.
#pragma once

#include "app.h"

namespace qlet {

void spike_boot_probes(App& app);

}  // namespace qlet
