#include "service/sessions.h"

#include "http/error.h"
#include "repositories/sessions.h"
#include "service/clock.h"
#include "service/crypto.h"

namespace qlet::service {
namespace {
// lastSeenAt is kept to the minute; writing it on every request would cost a commit each.
constexpr int64_t kSeenResolutionMs = 60'000;
}  // namespace

std::string open_session(store::Conn& c, const std::string& user_id, const Device& device) {
  const std::string token = new_token();
  repo::sessions::open(c, {new_id('s'), user_id, digest(token), device.id, device.name, now_iso(), now_ms()});
  return token;
}

std::optional<http::Principal> Authenticator::operator()(const std::string& token) const {
  const std::string hash = digest(token);
  const int64_t now = now_ms();
  auto found = db_.read([&](store::Conn& c) { return repo::sessions::by_token_hash(c, hash); });
  if (!found || now - found->last_seen_ms > kSessionIdleMs) return std::nullopt;
  if (now - found->last_seen_ms > kSeenResolutionMs) {
    // Only a hint for the device list: a full disk must not stop reads.
    try {
      db_.write([&](store::Conn& c) { repo::sessions::touch(c, found->id, now); });
    } catch (const store::Error& e) {
      if (!e.unavailable()) throw;
    }
  }
  return http::Principal{found->user_id, found->id, found->verified_ms};
}

void require_recent_verify(const http::Principal& p) {
  if (p.verified_ms == 0 || now_ms() - p.verified_ms > kVerifyWindowMs)
    throw http::Error(403, "为了账号安全，请先验证身份", true);
}

}  // namespace qlet::service
