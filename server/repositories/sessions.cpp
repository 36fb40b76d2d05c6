#include "repositories/sessions.h"

namespace qlet::repo::sessions {

void open(store::Conn& c, const NewSession& s) {
  if (!s.device_id.empty())
    c.run("DELETE FROM sessions WHERE user_id = ?1 AND device_id = ?2", s.user_id, s.device_id);
  c.run(
      "INSERT INTO sessions(id, user_id, token_hash, device_id, device_name, created_at, last_seen_ms) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      s.id, s.user_id, s.token_hash, s.device_id, s.device_name, s.created_at, s.now_ms);
}

std::optional<Found> by_token_hash(store::Conn& c, const std::string& token_hash) {
  auto s = c.query(
      "SELECT s.id, s.user_id, s.last_seen_ms, s.verified_ms FROM sessions s JOIN users u ON u.id = s.user_id "
      "WHERE s.token_hash = ?1 AND u.deleted_ms IS NULL",
      token_hash);
  if (!s.next()) return std::nullopt;
  return Found{s.text(0), s.text(1), s.integer(2), s.is_null(3) ? 0 : s.integer(3)};
}

void touch(store::Conn& c, const std::string& id, int64_t now_ms) {
  c.run("UPDATE sessions SET last_seen_ms = ?1 WHERE id = ?2", now_ms, id);
}

void mark_verified(store::Conn& c, const std::string& id, int64_t now_ms) {
  c.run("UPDATE sessions SET verified_ms = ?1 WHERE id = ?2", now_ms, id);
}

std::vector<Device> devices(store::Conn& c, const std::string& user_id, int64_t seen_after_ms) {
  std::vector<Device> out;
  auto s = c.query(
      "SELECT id, device_name, last_seen_ms FROM sessions WHERE user_id = ?1 AND last_seen_ms > ?2 "
      "ORDER BY last_seen_ms DESC",
      user_id, seen_after_ms);
  while (s.next()) out.push_back({s.text(0), s.text(1), s.integer(2)});
  return out;
}

void close(store::Conn& c, const std::string& id) { c.run("DELETE FROM sessions WHERE id = ?1", id); }

bool close(store::Conn& c, const std::string& user_id, const std::string& id) {
  return c.run("DELETE FROM sessions WHERE id = ?1 AND user_id = ?2", id, user_id) > 0;
}

void close_others(store::Conn& c, const std::string& user_id, const std::string& keep_id) {
  c.run("DELETE FROM sessions WHERE user_id = ?1 AND id <> ?2", user_id, keep_id);
}

void close_all(store::Conn& c, const std::string& user_id) {
  c.run("DELETE FROM sessions WHERE user_id = ?1", user_id);
}

void close_idle(store::Conn& c, int64_t seen_before_ms) {
  c.run("DELETE FROM sessions WHERE last_seen_ms < ?1", seen_before_ms);
}

}  // namespace qlet::repo::sessions
