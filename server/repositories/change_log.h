// The per-user change log that delta sync reads: each user's revision, the
// tombstones of removed fragments and the revision at which each derived
// collection last changed. Every write a client can see advances the
// revision inside its own transaction; a changed fragment stores the new
// revision itself (fragments::record_put), so the log knows nothing of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace qlet::repo::change_log {

struct Revision {
  int64_t rev = 0;      // the user's latest revision
  int64_t min_rev = 0;  // deltas from before this need a reset
};

// Nothing for an unknown user.
std::optional<Revision> revision(store::Conn& c, const std::string& user_id);

// Advances the user's revision and returns the new value.
int64_t next_rev(store::Conn& c, const std::string& user_id);

// A fragment was removed: leaves a tombstone at a new revision.
void record_delete(store::Conn& c, const std::string& user_id, const std::string& fragment_id, int64_t now_ms);
// A collection ("topics", "memos", ...) changed.
void record_collection(store::Conn& c, const std::string& user_id, std::string_view coll);

// Fragments removed after revision `since`.
std::vector<std::string> deleted_since(store::Conn& c, const std::string& user_id, int64_t since);
// Collections changed after revision `since`, by name.
std::vector<std::string> collections_since(store::Conn& c, const std::string& user_id, int64_t since);

// Drops tombstones left before `cutoff_ms`; clients behind that point get a reset.
void prune_tombstones(store::Conn& c, int64_t cutoff_ms);

}  // namespace qlet::repo::change_log
