// The per-user change log that delta sync reads. Every write that changes
// what a user's client shows must record it here, inside the same
// transaction, so GET /api/sync sees it:
//   record_put        a fragment was created or any of its fields changed
//   record_delete     a fragment was removed (leaves a tombstone)
//   record_collection a collection ("topics", "memos", ...) changed
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qlet::store {
class Conn;
}

namespace qlet::service {

// Advances the user's revision and returns the new value.
int64_t next_rev(store::Conn& conn, const std::string& user_id);

void record_put(store::Conn& conn, const std::string& user_id, const std::string& fragment_id);
void record_delete(store::Conn& conn, const std::string& user_id, const std::string& fragment_id);
void record_collection(store::Conn& conn, const std::string& user_id, std::string_view coll);

// Drops tombstones older than `max_age_ms`; clients behind that point get a reset.
void prune_tombstones(store::Conn& conn, int64_t max_age_ms);

}  // namespace qlet::service
