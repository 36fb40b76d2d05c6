// Development only: POST /dev/clock {"advanceMs": N} moves the service's
// clock forward, so tests reach time limits without waiting for them.
#pragma once

#include "http/router.h"

namespace qlet::service {

void add_dev_clock_routes(http::Router& router);

}  // namespace qlet::service
