// Accounts and the identities (a phone number, an e-mail address) they sign
// in with. An account whose deletion was asked for keeps `deleted_ms` until
// it is restored or removed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::repo::accounts {

void create(store::Conn& c, const std::string& user_id, const std::string& created_at);
// Removes the account with all its rows.
void remove(store::Conn& c, const std::string& user_id);
// Removes the accounts whose deletion was asked for before `cutoff_ms`.
void remove_deleted_before(store::Conn& c, int64_t cutoff_ms);
void mark_deleted(store::Conn& c, const std::string& user_id, int64_t now_ms);
void restore(store::Conn& c, const std::string& user_id);
void set_password_hash(store::Conn& c, const std::string& user_id, const std::string& hash);

struct Profile {
  std::string created_at;
  bool has_password = false;
};
std::optional<Profile> profile(store::Conn& c, const std::string& user_id);

struct Owner {
  std::string user_id;
  std::optional<int64_t> deleted_ms;
};
// The account an identity belongs to.
std::optional<Owner> owner(store::Conn& c, const std::string& kind, const std::string& value);

struct PasswordOwner {
  Owner owner;
  std::string password_hash;
};
// The account an e-mail address signs in to with a password, if it has one.
std::optional<PasswordOwner> password_owner(store::Conn& c, const std::string& email);

struct Identity {
  std::string kind, value;
};
// Phone first, then e-mail; the older first within a kind.
std::vector<Identity> identities(store::Conn& c, const std::string& user_id);
bool has_identity(store::Conn& c, const std::string& user_id, const std::string& kind);
bool has_identity(store::Conn& c, const std::string& user_id, const std::string& kind, const std::string& value);
int64_t identity_count(store::Conn& c, const std::string& user_id);
void add_identity(store::Conn& c, const std::string& user_id, const std::string& kind, const std::string& value,
                  const std::string& created_at);
void remove_identities(store::Conn& c, const std::string& user_id, const std::string& kind);

// Wrong passwords given for an address (any text, with or without an account).
int64_t password_failures_since(store::Conn& c, const std::string& address, int64_t since_ms);
// Records one and forgets those of the address from before `forget_before_ms`.
void add_password_failure(store::Conn& c, const std::string& address, int64_t now_ms, int64_t forget_before_ms);

void forget_password_failures_before(store::Conn& c, int64_t cutoff_ms);

// The account's stored settings, key → the value's JSON text.
std::map<std::string, std::string> settings(store::Conn& c, const std::string& user_id);
void set_setting(store::Conn& c, const std::string& user_id, const std::string& key, const std::string& value_json);

}  // namespace qlet::repo::accounts
