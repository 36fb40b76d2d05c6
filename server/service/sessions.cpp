#include "service/sessions.h"

#include "http/error.h"
#include "service/clock.h"
#include "service/crypto.h"

namespace qlet::service {
namespace {
// lastSeenAt is kept to the minute; writing it on every request would cost a commit each.
constexpr int64_t kSeenResolutionMs = 60'000;
}  // namespace

std::string open_session(store::Conn& c, const std::string& user_id, const Device& device) {
  if (!device.id.empty())
    c.run("DELETE FROM sessions WHERE user_id = ?1 AND device_id = ?2", user_id, device.id);
  const std::string token = new_token();
  c.run(
      "INSERT INTO sessions(id, user_id, token_hash, device_id, device_name, created_at, last_seen_ms) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      new_id('s'), user_id, digest(token), device.id, device.name, now_iso(), now_ms());
  return token;
}

std::optional<http::Principal> Authenticator::operator()(const std::string& token) const {
  const std::string hash = digest(token);
  const int64_t now = now_ms();
  struct Found {
    http::Principal p;
    int64_t last_seen;
  };
  auto found = db_.read([&](store::Conn& c) -> std::optional<Found> {
    auto s = c.query(
        "SELECT s.id, s.user_id, s.last_seen_ms, s.verified_ms FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ?1 AND u.deleted_ms IS NULL",
        hash);
    if (!s.next()) return std::nullopt;
    return Found{{s.text(1), s.text(0), s.is_null(3) ? 0 : s.integer(3)}, s.integer(2)};
  });
  if (!found || now - found->last_seen > kSessionIdleMs) return std::nullopt;
  if (now - found->last_seen > kSeenResolutionMs)
    db_.write([&](store::Conn& c) {
      c.run("UPDATE sessions SET last_seen_ms = ?1 WHERE id = ?2", now, found->p.session_id);
    });
  return found->p;
}

void require_recent_verify(const http::Principal& p) {
  if (p.verified_ms == 0 || now_ms() - p.verified_ms > kVerifyWindowMs)
    throw http::Error(403, "为了账号安全，请先验证身份", true);
}

}  // namespace qlet::service
