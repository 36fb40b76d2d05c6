#include "repositories/work_queue.h"

namespace qlet::repo::work_queue {

void add(store::Conn& c, const std::string& user_id, const std::string& step, const std::string& fragment_id,
         int64_t due_ms) {
  c.run(
      "INSERT INTO work_queue(user_id, step, fragment_id, due_ms) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(user_id, step, fragment_id) DO UPDATE SET due_ms = excluded.due_ms, lease_ms = 0, "
      "attempts = 0, gen = work_queue.gen + 1",
      user_id, step, fragment_id, due_ms);
}

void add_if_absent(store::Conn& c, const std::string& user_id, const std::string& step,
                   const std::string& fragment_id, int64_t due_ms) {
  c.run("INSERT INTO work_queue(user_id, step, fragment_id, due_ms) VALUES(?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING",
        user_id, step, fragment_id, due_ms);
}

std::vector<Item> claim(store::Conn& c, const std::string& step, int64_t now_ms, int64_t lease_ms, int64_t limit) {
  // SQLite has one writer, so nothing else claims meanwhile; PostgreSQL's
  // claimers pass over the rows another one is taking.
  static const std::string base =
      "UPDATE work_queue SET lease_ms = ?2 + ?3, attempts = attempts + 1 WHERE (user_id, step, fragment_id) IN "
      "(SELECT user_id, step, fragment_id FROM work_queue WHERE step = ?1 AND due_ms <= ?2 AND lease_ms <= ?2 "
      "ORDER BY due_ms LIMIT ?4";
  static const std::string sqlite = base + ") RETURNING user_id, step, fragment_id, gen, attempts";
  static const std::string postgres = base + " FOR UPDATE SKIP LOCKED) RETURNING user_id, step, fragment_id, gen, attempts";
  std::vector<Item> out;
  auto s = c.query(c.dialect() == store::Dialect::postgres ? postgres : sqlite, step, now_ms, lease_ms, limit);
  while (s.next()) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3), s.integer(4)});
  return out;
}

void complete(store::Conn& c, const Item& item) {
  c.run("DELETE FROM work_queue WHERE user_id = ?1 AND step = ?2 AND fragment_id = ?3 AND gen = ?4", item.user_id,
        item.step, item.fragment_id, item.gen);
}

void retry(store::Conn& c, const Item& item, int64_t due_ms) {
  c.run(
      "UPDATE work_queue SET due_ms = ?5, lease_ms = 0 "
      "WHERE user_id = ?1 AND step = ?2 AND fragment_id = ?3 AND gen = ?4",
      item.user_id, item.step, item.fragment_id, item.gen, due_ms);
}

int64_t count(store::Conn& c, const std::string& step) {
  return c.integer("SELECT COUNT(*) FROM work_queue WHERE step = ?1", step).value_or(0);
}

std::optional<int64_t> next_due(store::Conn& c) {
  return c.integer("SELECT MIN(CASE WHEN lease_ms > due_ms THEN lease_ms ELSE due_ms END) FROM work_queue");
}

}  // namespace qlet::repo::work_queue
