// Randomness and hashing from libsodium: ids, bearer tokens, one-time codes,
// token digests and HMAC signatures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qlet::service {

// Must run once before any other call here.
void init_crypto();

std::string random_hex(size_t bytes);
// Ids of stored records: a one-letter kind and 16 random hex digits.
std::string new_id(char kind);
// Ids that sort in the order they were made: a one-letter kind, the moment
// `ms` in 11 hex digits and 12 random ones. Records written together then sit
// together in every index keyed by the id, so a transaction that touches a
// batch of them changes a few index pages instead of one page each.
std::string new_ordered_id(char kind, int64_t ms);
// A 256-bit bearer token, URL-safe.
std::string new_token();
// n decimal digits, uniformly distributed.
std::string random_digits(int n);

// Hex digest used to store tokens and codes; `key` separates uses.
std::string digest(std::string_view data, std::string_view key = {});
// HMAC-SHA-256 in hex.
std::string hmac(std::string_view key, std::string_view message);
// Compares two strings in time independent of where they differ.
bool equal_secret(std::string_view a, std::string_view b);

// A 256-bit secret kept in a file readable only by the owner: read it, or
// make it on first use. Throws when the file exists but is damaged.
std::string load_or_create_secret(const std::filesystem::path& path);

// Argon2id password hashing.
std::string hash_password(const std::string& password);
bool check_password(const std::string& hash, const std::string& password);

}  // namespace qlet::service
