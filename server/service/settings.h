// GET and POST /api/me/settings: the account's switches of the settings
// screen, kept with the account so every device sees the same state, and
// sent to clients by delta sync as the collection "settings". The weekly
// digest's subscription is the key "weeklyDigest": the digest's own
// unsubscribe reads and writes the same value.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

void add_settings_routes(http::Router& router, Services& services);

// The account's settings: every known key, stored values over the defaults.
json read_settings(store::Conn& c, const std::string& user_id);

// Stores the keys of `change` and marks what they show as changed for sync;
// refuses the whole change (400) when a key is unknown or a value wrong.
// Returns the settings after the change.
json write_settings(store::Conn& c, const std::string& user_id, const json& change);

}  // namespace qlet::service
