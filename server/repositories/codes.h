// One-time codes, kept as keyed digests, per (kind, target, purpose).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/db.h"

namespace qlet::repo::codes {

struct Key {
  std::string kind, target, purpose;
};

// When a code was last sent for this use.
std::optional<int64_t> last_sent_ms(store::Conn& c, const Key& k);
// Uses up every open code for this use.
void retire(store::Conn& c, const Key& k);
void remove_expired_before(store::Conn& c, int64_t cutoff_ms);
int64_t insert(store::Conn& c, const Key& k, const std::string& code_hash, int64_t sent_ms, int64_t expires_ms);
void remove(store::Conn& c, int64_t id);

// Sends asked for, per client address: how many since `since_ms` from one
// client, how many of all clients together counted against the overall limit,
// and a new one.
int64_t client_sends_since(store::Conn& c, const std::string& client, int64_t since_ms);
int64_t overall_sends_since(store::Conn& c, int64_t since_ms);
void record_send(store::Conn& c, const std::string& client, int64_t now_ms, bool overall);
void forget_sends_before(store::Conn& c, int64_t cutoff_ms);

struct Open {
  int64_t id = 0;
  std::string code_hash;
  int64_t attempts = 0;
};
// The newest code for this use not used up nor expired at `now_ms`.
std::optional<Open> latest_open(store::Conn& c, const Key& k, int64_t now_ms);
void use(store::Conn& c, int64_t id);
void count_attempt(store::Conn& c, int64_t id);

}  // namespace qlet::repo::codes
