// The organising engine as a service module (defined in module.cpp).
#pragma once

#include <memory>

#include "service/module.h"

namespace qlet::service {

std::unique_ptr<Module> make_organise_module();

}  // namespace qlet::service
