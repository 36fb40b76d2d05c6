// Signed-in devices. A session is found by the digest of its bearer token;
// the token itself is never stored. Sessions unused for 90 days lapse.
#pragma once

#include <optional>
#include <string>

#include "http/router.h"
#include "store/db.h"

namespace qlet::service {

inline constexpr int64_t kSessionIdleMs = 90LL * 24 * 60 * 60'000;
inline constexpr int64_t kVerifyWindowMs = 10 * 60'000;

struct Device {
  std::string id;    // the client's device id
  std::string name;  // shown in the device list
};

// Creates a session and returns its bearer token. An earlier session of the
// same device on the same account is replaced.
std::string open_session(store::Conn& c, const std::string& user_id, const Device& device);

class Authenticator {
 public:
  explicit Authenticator(store::Database& db) : db_(db) {}
  std::optional<http::Principal> operator()(const std::string& token) const;

 private:
  store::Database& db_;
};

// Refuses with needVerify unless this session passed an identity check lately.
void require_recent_verify(const http::Principal& p);

}  // namespace qlet::service
