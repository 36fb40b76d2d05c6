#include "service/changes.h"

#include "service/clock.h"
#include "service/fragments.h"
#include "store/db.h"

namespace qlet::service {

int64_t next_rev(store::Conn& conn, const std::string& user_id) {
  auto rev = conn.integer("UPDATE users SET rev = rev + 1 WHERE id = ?1 RETURNING rev", user_id);
  if (!rev) throw std::logic_error("change recorded for an unknown user");
  return *rev;
}

void record_put(store::Conn& conn, const std::string& user_id, const std::string& fragment_id) {
  refresh_document(conn, fragment_id, user_id, next_rev(conn, user_id));
}

void record_delete(store::Conn& conn, const std::string& user_id, const std::string& fragment_id) {
  conn.run(
      "INSERT INTO tombstones(user_id, fragment_id, rev, deleted_ms) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(user_id, fragment_id) DO UPDATE SET rev = excluded.rev, deleted_ms = excluded.deleted_ms",
      user_id, fragment_id, next_rev(conn, user_id), now_ms());
}

void record_collection(store::Conn& conn, const std::string& user_id, std::string_view coll) {
  conn.run(
      "INSERT INTO coll_revs(user_id, coll, rev) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(user_id, coll) DO UPDATE SET rev = excluded.rev",
      user_id, coll, next_rev(conn, user_id));
}

void prune_tombstones(store::Conn& conn, int64_t max_age_ms) {
  const int64_t cutoff = now_ms() - max_age_ms;
  conn.run(
      "UPDATE users SET min_rev = (SELECT MAX(rev) FROM tombstones t WHERE t.user_id = users.id AND "
      "t.deleted_ms < ?1) WHERE EXISTS (SELECT 1 FROM tombstones t WHERE t.user_id = users.id AND t.deleted_ms < ?1)",
      cutoff);
  conn.run("DELETE FROM tombstones WHERE deleted_ms < ?1", cutoff);
}

}  // namespace qlet::service
