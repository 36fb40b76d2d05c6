// GET and POST /api/me/settings: the account's switches of the settings
// screen, kept with the account so every device sees the same state. (Whether
// the weekly digest is written is the digest's own subscription.)
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

void add_settings_routes(http::Router& router, Services& services);

// The account's settings: every known key, stored values over the defaults.
json read_settings(store::Conn& c, const std::string& user_id);

}  // namespace qlet::service
