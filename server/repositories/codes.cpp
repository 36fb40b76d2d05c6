#include "repositories/codes.h"

namespace qlet::repo::codes {

std::optional<int64_t> last_sent_ms(store::Conn& c, const Key& k) {
  return c.integer("SELECT MAX(sent_ms) FROM codes WHERE kind = ?1 AND target = ?2 AND purpose = ?3", k.kind,
                   k.target, k.purpose);
}

void retire(store::Conn& c, const Key& k) {
  c.run("UPDATE codes SET used = 1 WHERE kind = ?1 AND target = ?2 AND purpose = ?3 AND used = 0", k.kind, k.target,
        k.purpose);
}

void remove_expired_before(store::Conn& c, int64_t cutoff_ms) {
  c.run("DELETE FROM codes WHERE expires_ms < ?1", cutoff_ms);
}

int64_t insert(store::Conn& c, const Key& k, const std::string& code_hash, int64_t sent_ms, int64_t expires_ms) {
  return *c.integer(
      "INSERT INTO codes(kind, target, purpose, code_hash, sent_ms, expires_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
      "RETURNING id",
      k.kind, k.target, k.purpose, code_hash, sent_ms, expires_ms);
}

int64_t client_sends_since(store::Conn& c, const std::string& client, int64_t since_ms) {
  return *c.integer("SELECT COUNT(*) FROM code_sends WHERE client = ?1 AND sent_ms >= ?2", client, since_ms);
}

int64_t overall_sends_since(store::Conn& c, int64_t since_ms) {
  return *c.integer("SELECT COUNT(*) FROM code_sends WHERE sent_ms >= ?1 AND overall = 1", since_ms);
}

void record_send(store::Conn& c, const std::string& client, int64_t now_ms, bool overall) {
  c.run("INSERT INTO code_sends(client, sent_ms, overall) VALUES(?1, ?2, ?3)", client, now_ms,
        static_cast<int64_t>(overall));
}

void forget_sends_before(store::Conn& c, int64_t cutoff_ms) {
  c.run("DELETE FROM code_sends WHERE sent_ms < ?1", cutoff_ms);
}

void remove(store::Conn& c, int64_t id) { c.run("DELETE FROM codes WHERE id = ?1", id); }

std::optional<Open> latest_open(store::Conn& c, const Key& k, int64_t now_ms) {
  auto s = c.query(
      "SELECT id, code_hash, attempts FROM codes WHERE kind = ?1 AND target = ?2 AND purpose = ?3 AND used = 0 "
      "AND expires_ms > ?4 ORDER BY sent_ms DESC LIMIT 1",
      k.kind, k.target, k.purpose, now_ms);
  if (!s.next()) return std::nullopt;
  return Open{s.integer(0), s.text(1), s.integer(2)};
}

void use(store::Conn& c, int64_t id) { c.run("UPDATE codes SET used = 1 WHERE id = ?1", id); }

void count_attempt(store::Conn& c, int64_t id) { c.run("UPDATE codes SET attempts = attempts + 1 WHERE id = ?1", id); }

}  // namespace qlet::repo::codes
