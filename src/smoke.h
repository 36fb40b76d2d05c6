// Unattended boot checks, on only with QLET_SMOKE=1.
#pragma once

#include <string>

#include "app.h"

namespace qlet {

void spike_boot_probes(App& app);

// The network probe on its own: asks curl for `target`'s HTTP status and logs
// the outcome.
void spike_net_probe(const std::string& target);

}  // namespace qlet
