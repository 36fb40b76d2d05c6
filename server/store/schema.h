// The core service's tables.
#pragma once

#include <vector>

#include "store/migrate.h"

namespace qlet::store {

std::vector<Migration> core_migrations();

}  // namespace qlet::store
