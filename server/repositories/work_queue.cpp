#include "repositories/work_queue.h"

#include <unordered_map>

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
  // claimers pass over the rows another one is taking. Read in due order
  // from the (step, due_ms) index: no sort, no temporary table.
  static const std::string base =
      "SELECT user_id, fragment_id, gen, attempts FROM work_queue WHERE step = ?1 AND due_ms <= ?2 AND lease_ms <= ?2 "
      "ORDER BY due_ms LIMIT ?3";
  static const std::string postgres = base + " FOR UPDATE SKIP LOCKED";
  std::vector<Item> window;
  {
    auto s = c.query(c.dialect() == store::Dialect::postgres ? postgres : base, step, now_ms, limit * kClaimWindow);
    while (s.next()) window.push_back({s.text(0), step, s.text(1), s.integer(2), s.integer(3)});
  }
  // Users in the order of their earliest item, each with all of theirs in the window.
  std::vector<std::string> users;
  std::unordered_map<std::string, std::vector<const Item*>> of_user;
  for (const auto& item : window) {
    auto& mine = of_user[item.user_id];
    if (mine.empty()) users.push_back(item.user_id);
    mine.push_back(&item);
  }
  std::vector<Item> out;
  for (const auto& user : users)
    for (const Item* item : of_user[user]) {
      if (static_cast<int64_t>(out.size()) == limit) break;
      out.push_back(*item);
      ++out.back().attempts;
      c.run("UPDATE work_queue SET lease_ms = ?4, attempts = ?5 WHERE user_id = ?1 AND step = ?2 AND fragment_id = ?3",
            item->user_id, step, item->fragment_id, now_ms + lease_ms, out.back().attempts);
    }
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
