#include "repositories/change_log.h"

#include <stdexcept>

namespace qlet::repo::change_log {

std::optional<Revision> revision(store::Conn& c, const std::string& user_id) {
  auto s = c.query("SELECT rev, min_rev FROM users WHERE id = ?1", user_id);
  if (!s.next()) return std::nullopt;
  return Revision{s.integer(0), s.integer(1)};
}

// Two statements rather than UPDATE ... RETURNING: SQLite gathers RETURNING
// rows in a temporary b-tree first, and this runs for every change of every
// fragment and collection.
int64_t next_rev(store::Conn& c, const std::string& user_id) {
  if (c.run("UPDATE users SET rev = rev + 1 WHERE id = ?1", user_id) == 0)
    throw std::logic_error("change recorded for an unknown user");
  return c.integer("SELECT rev FROM users WHERE id = ?1", user_id).value();
}

void record_delete(store::Conn& c, const std::string& user_id, const std::string& fragment_id, int64_t now_ms) {
  c.run(
      "INSERT INTO tombstones(user_id, fragment_id, rev, deleted_ms) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(user_id, fragment_id) DO UPDATE SET rev = excluded.rev, deleted_ms = excluded.deleted_ms",
      user_id, fragment_id, next_rev(c, user_id), now_ms);
}

void record_collection(store::Conn& c, const std::string& user_id, std::string_view coll) {
  c.run(
      "INSERT INTO coll_revs(user_id, coll, rev) VALUES(?1, ?2, ?3) "
      "ON CONFLICT(user_id, coll) DO UPDATE SET rev = excluded.rev",
      user_id, coll, next_rev(c, user_id));
}

std::vector<std::string> deleted_since(store::Conn& c, const std::string& user_id, int64_t since) {
  std::vector<std::string> out;
  auto s = c.query("SELECT fragment_id FROM tombstones WHERE user_id = ?1 AND rev > ?2", user_id, since);
  while (s.next()) out.push_back(s.text(0));
  return out;
}

std::vector<std::string> collections_since(store::Conn& c, const std::string& user_id, int64_t since) {
  std::vector<std::string> out;
  auto s = c.query("SELECT coll FROM coll_revs WHERE user_id = ?1 AND rev > ?2 ORDER BY coll", user_id, since);
  while (s.next()) out.push_back(s.text(0));
  return out;
}

void prune_tombstones(store::Conn& c, int64_t cutoff_ms) {
  c.run(
      "UPDATE users SET min_rev = (SELECT MAX(rev) FROM tombstones t WHERE t.user_id = users.id AND "
      "t.deleted_ms < ?1) WHERE EXISTS (SELECT 1 FROM tombstones t WHERE t.user_id = users.id AND t.deleted_ms < ?1)",
      cutoff_ms);
  c.run("DELETE FROM tombstones WHERE deleted_ms < ?1", cutoff_ms);
}

}  // namespace qlet::repo::change_log
