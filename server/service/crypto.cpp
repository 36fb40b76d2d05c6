#include "service/crypto.h"

#include <sodium.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace qlet::service {
namespace {

std::string to_hex(const unsigned char* p, size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), p, n);
  out.pop_back();
  return out;
}

}  // namespace

void init_crypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string random_hex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  return to_hex(buf.data(), buf.size());
}

std::string new_id(char kind) { return std::string(1, kind) + random_hex(8); }

std::string new_ordered_id(char kind, int64_t ms) {
  char at[12];
  std::snprintf(at, sizeof at, "%011llx", static_cast<unsigned long long>(std::max<int64_t>(ms, 0)) & 0xfffffffffffULL);
  return std::string(1, kind) + at + random_hex(6);
}

std::string new_token() {
  unsigned char buf[32];
  randombytes_buf(buf, sizeof buf);
  std::string out(sodium_base64_ENCODED_LEN(sizeof buf, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), buf, sizeof buf, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

std::string random_digits(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>('0' + randombytes_uniform(10));
  return out;
}

std::string digest(std::string_view data, std::string_view key) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     key.empty() ? nullptr : reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return to_hex(out, sizeof out);
}

std::string hmac(std::string_view key, std::string_view message) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  crypto_auth_hmacsha256_final(&st, out);
  return to_hex(out, sizeof out);
}

bool equal_secret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string load_or_create_secret(const std::filesystem::path& path) {
  if (std::ifstream in(path); in) {
    std::string key;
    std::getline(in, key);
    if (key.size() == 64) return key;
    throw std::runtime_error("the key file " + path.string() + " is damaged; remove it to make a new one");
  }
  std::string key = random_hex(32);
  std::filesystem::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    ::chmod(tmp.c_str(), 0600);
    out << key << '\n';
    if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
  }
  // Instances starting together over one data directory must agree on one
  // key: the first link wins and the others read it.
  const bool won = ::link(tmp.c_str(), path.c_str()) == 0;
  const int err = errno;
  std::filesystem::remove(tmp);
  if (won) return key;
  if (err != EEXIST) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(err));
  return load_or_create_secret(path);
}

std::string hash_password(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return out;
}

bool check_password(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace qlet::service
