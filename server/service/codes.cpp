#include "service/codes.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "http/error.h"
#include "repositories/codes.h"
#include "service/clock.h"
#include "service/crypto.h"

namespace qlet::service {

void DevCodeFile::deliver(const Ident& to, const std::string& purpose, const std::string& code) {
  std::lock_guard lock(mu_);
  std::ofstream out(path_, std::ios::app);
  out << nlohmann::json{{"kind", to.kind}, {"target", to.value}, {"purpose", purpose}, {"code", code}}.dump()
      << '\n';
  if (!out.flush()) throw std::runtime_error("cannot append to " + path_);
}

bool valid_purpose(const std::string& p) { return p == "login" || p == "bind" || p == "verify"; }

Codes::Codes(store::Database& db, std::unique_ptr<CodeDelivery> delivery, std::string key)
    : db_(db), delivery_(std::move(delivery)), key_(std::move(key)) {}

void Codes::send(const Ident& to, const std::string& purpose, const std::string& client) {
  if (!delivery_) throw http::Error(503, "验证码服务还没开通，暂时无法发送");
  const std::string code = random_digits(6);
  const int64_t now = now_ms();
  const repo::codes::Key key{to.kind, to.value, purpose};
  // Refusals come back instead of being thrown: a throw would take the send's
  // count back with the rest of the transaction. A send refused by the limit
  // for all clients still counts against its own client, so one client
  // cannot keep the whole service's budget used up unnoticed.
  struct Outcome {
    int64_t id = 0;
    std::string refusal;
  };
  const Outcome sent = db_.write([&](store::Conn& c) -> Outcome {
    const int64_t since = now - kCodeSendWindowMs;
    repo::codes::forget_sends_before(c, since);
    if (repo::codes::client_sends_since(c, client, since) >= static_cast<int64_t>(kCodeSendsPerClient))
      return {0, "验证码请求太多，请稍后再试"};
    const bool busy = repo::codes::overall_sends_since(c, since) >= static_cast<int64_t>(kCodeSendsOverall);
    repo::codes::record_send(c, client, now, !busy);
    if (busy) return {0, "验证码服务繁忙，请稍后再试"};
    auto last = repo::codes::last_sent_ms(c, key);
    if (last && now - *last < kCodeResendMs) {
      const int64_t wait_s = (kCodeResendMs - (now - *last) + 999) / 1000;
      return {0, "验证码发送太频繁，请 " + std::to_string(wait_s) + " 秒后再试"};
    }
    // A new code replaces any earlier one for the same use.
    repo::codes::retire(c, key);
    repo::codes::remove_expired_before(c, now - kCodeLifetimeMs);
    return {repo::codes::insert(c, key, digest(code, key_), now, now + kCodeLifetimeMs), ""};
  });
  if (!sent.refusal.empty()) throw http::Error(429, sent.refusal);
  const int64_t id = sent.id;
  try {
    delivery_->deliver(to, purpose, code);
  } catch (...) {
    db_.write([&](store::Conn& c) { repo::codes::remove(c, id); });
    throw http::Error(503, "验证码发送失败，请稍后重试");
  }
}

CodeCheck Codes::check(store::Conn& c, const Ident& to, const std::string& purpose, const std::string& code) const {
  auto open = repo::codes::latest_open(c, {to.kind, to.value, purpose}, now_ms());
  if (!open) return CodeCheck::missing;
  if (open->attempts >= kCodeMaxAttempts) return CodeCheck::exhausted;
  if (equal_secret(open->code_hash, digest(code, key_))) {
    repo::codes::use(c, open->id);
    return CodeCheck::ok;
  }
  repo::codes::count_attempt(c, open->id);
  return open->attempts + 1 >= kCodeMaxAttempts ? CodeCheck::exhausted : CodeCheck::wrong;
}

void refuse(CodeCheck result) {
  switch (result) {
    case CodeCheck::ok:
      return;
    case CodeCheck::wrong:
      http::bad_request("验证码不对，请检查后重试");
    case CodeCheck::exhausted:
      http::bad_request("验证码错误次数太多，请重新获取");
    case CodeCheck::missing:
      http::bad_request("验证码已失效，请重新获取");
  }
}

}  // namespace qlet::service
