// GET /api/sync?since=N[&limit=L[&after=CURSOR]]: what changed for the user
// after revision N, whole or in pages of L fragments.
#pragma once

#include <optional>

#include "http/router.h"
#include "service/module.h"

namespace qlet::service {

// The answer for one user as JSON text; `since` 0, one ahead of the log or
// one older than its oldest retained tombstone gets a reset with everything.
std::string delta(store::Conn& c, const Fragments& fragments, const Collections& collections,
                  const std::string& user_id, int64_t since);

// Where a paged delta goes on: the user's revision when its first page was
// read and the revision of the last fragment sent so far.
struct DeltaCursor {
  int64_t start_rev = 0, last_rev = 0;
};
// A page of at most `limit` fragments, in the order of their revisions.
// Every page but the last carries `more: true` and `next` (the cursor for
// the rest) and no `rev`; the last is a whole delta's answer for what is left,
// with the deletions and collections. Taken together the pages give the state
// of the last one, whatever changed between them.
std::string delta_page(store::Conn& c, const Fragments& fragments, const Collections& collections,
                       const std::string& user_id, int64_t since, int64_t limit,
                       const std::optional<DeltaCursor>& after);

void add_sync_routes(http::Router& router, Services& services);

}  // namespace qlet::service
