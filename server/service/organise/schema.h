// The organising engine's tables.
#pragma once

#include <vector>

#include "store/migrate.h"

namespace qlet::organise {

std::vector<store::Migration> migrations();

}  // namespace qlet::organise
