// HTTP routes of the derived data. Every handler works on the signed-in
// user's records only; another user's ids read as missing.
#pragma once

#include "http/router.h"
#include "service/module.h"

namespace qlet::organise {

// /api/fragments/pending, corrections and the comb piles.
void add_fragment_routes(http::Router& router, service::Services& services);
// Topics, folders, entities, digests, insights, usage and memos.
void add_collection_routes(http::Router& router, service::Services& services);

}  // namespace qlet::organise
