// Background work (organising a capture, its deeper reading, a user's upkeep
// after a deletion) queued in the database, so any instance may do it: an
// instance claims due items for a while (a lease), and when it dies before
// finishing, the lease runs out and another instance claims them. With
// PostgreSQL concurrent claims skip each other's rows (FOR UPDATE SKIP LOCKED).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::repo::work_queue {

struct Item {
  std::string user_id, step, fragment_id;  // fragment_id is empty for work on the user's whole collection
  int64_t gen = 0;       // bumped when the item is queued again while claimed
  int64_t attempts = 0;  // claims so far, this one included
};

// Queues (or queues again) an item due at `due_ms`.
void add(store::Conn& c, const std::string& user_id, const std::string& step, const std::string& fragment_id,
         int64_t due_ms);
// Queues an item unless it is queued already.
void add_if_absent(store::Conn& c, const std::string& user_id, const std::string& step,
                   const std::string& fragment_id, int64_t due_ms);
// A claim looks at this many times `limit` of the earliest due items.
inline constexpr int64_t kClaimWindow = 16;
// Up to `limit` items of `step` due by `now_ms` and not claimed by anyone,
// now claimed until `now_ms + lease_ms`: among the earliest due (the
// window), whole users in the order of their earliest item. Work done per
// user and batch (reading the user's context, writing the leaves of the
// user's index entries, revisions, topics) is then shared by all of the
// user's items in the batch, instead of each due item bringing a user of its own.
std::vector<Item> claim(store::Conn& c, const std::string& step, int64_t now_ms, int64_t lease_ms, int64_t limit);
// Done: gone, unless it was queued again since the claim.
void complete(store::Conn& c, const Item& item);
// Not done: due again at `due_ms`, claimable by anyone.
void retry(store::Conn& c, const Item& item, int64_t due_ms);
// Items of `step` queued, due or not, claimed or not.
int64_t count(store::Conn& c, const std::string& step);
// When the next item falls due or its claim runs out; nothing when the queue is empty.
std::optional<int64_t> next_due(store::Conn& c);

}  // namespace qlet::repo::work_queue
