// Signed-in devices, found by the digest of their bearer token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::repo::sessions {

struct NewSession {
  std::string id, user_id, token_hash, device_id, device_name, created_at;
  int64_t now_ms = 0;
};
// An earlier session of the same device on the same account is replaced.
void open(store::Conn& c, const NewSession& s);

struct Found {
  std::string id, user_id;
  int64_t last_seen_ms = 0;
  int64_t verified_ms = 0;  // 0 when never verified
};
// The session of a token's digest, unless its account is being deleted.
std::optional<Found> by_token_hash(store::Conn& c, const std::string& token_hash);
void touch(store::Conn& c, const std::string& id, int64_t now_ms);
void mark_verified(store::Conn& c, const std::string& id, int64_t now_ms);

struct Device {
  std::string id, name;
  int64_t last_seen_ms = 0;
};
// The user's sessions seen after `seen_after_ms`, the latest seen first.
std::vector<Device> devices(store::Conn& c, const std::string& user_id, int64_t seen_after_ms);

void close(store::Conn& c, const std::string& id);
// False when the user has no such session.
bool close(store::Conn& c, const std::string& user_id, const std::string& id);
void close_others(store::Conn& c, const std::string& user_id, const std::string& keep_id);
void close_all(store::Conn& c, const std::string& user_id);
void close_idle(store::Conn& c, int64_t seen_before_ms);

}  // namespace qlet::repo::sessions
