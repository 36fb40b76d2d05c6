// One-time codes for sign-in, binding and identity checks: 6 random digits,
// valid 10 minutes, single use, at most 5 wrong tries, at most one sent per
// target and purpose per minute (so signing in and then confirming a
// sensitive change right away both work). Only a keyed digest of each code is stored.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "service/identity.h"
#include "store/db.h"

namespace qlet::service {

// Gets a code to its owner. No SMS or mail gateway is wired in yet.
class CodeDelivery {
 public:
  virtual ~CodeDelivery() = default;
  // Throws when the code could not be handed over.
  virtual void deliver(const Ident& to, const std::string& purpose, const std::string& code) = 0;
};

// Development stand-in: appends {"kind","target","purpose","code"} lines to a file.
class DevCodeFile : public CodeDelivery {
 public:
  explicit DevCodeFile(std::string path) : path_(std::move(path)) {}
  void deliver(const Ident& to, const std::string& purpose, const std::string& code) override;

 private:
  std::string path_;
  std::mutex mu_;
};

enum class CodeCheck { ok, wrong, exhausted, missing };

class Codes {
 public:
  // `delivery` may be null: then every send fails with a clear error.
  Codes(store::Database& db, std::unique_ptr<CodeDelivery> delivery, std::string key);

  // `client` is the sender's address: sends are limited per client and in
  // all, so no one can spray codes across many targets.
  void send(const Ident& to, const std::string& purpose, const std::string& client);
  // Inside the caller's write transaction; a success uses the code up. The
  // caller must commit before refusing, so wrong tries are counted.
  CodeCheck check(store::Conn& c, const Ident& to, const std::string& purpose, const std::string& code) const;

 private:
  store::Database& db_;
  std::unique_ptr<CodeDelivery> delivery_;
  std::string key_;
};

// Throws the refusal that matches a failed check.
void refuse(CodeCheck result);
bool valid_purpose(const std::string& purpose);

inline constexpr int kCodeMaxAttempts = 5;
inline constexpr int64_t kCodeLifetimeMs = 10 * 60'000;
inline constexpr int64_t kCodeResendMs = 60'000;
inline constexpr size_t kCodeSendsPerClient = 20;  // in kCodeSendWindowMs
inline constexpr size_t kCodeSendsOverall = 100;   // from all clients together, in kCodeSendWindowMs
inline constexpr int64_t kCodeSendWindowMs = 10 * 60'000;

}  // namespace qlet::service
