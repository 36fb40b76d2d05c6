// GET /api/sync?since=N: what changed for the user after revision N.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

// The answer for one user as JSON text; `since` 0, one ahead of the log or
// one older than its oldest retained tombstone gets a reset with everything.
std::string delta(store::Conn& c, const Fragments& fragments, const Collections& collections,
                  const std::string& user_id, int64_t since);

void add_sync_routes(http::Router& router, Services& services);

}  // namespace qlet::service
