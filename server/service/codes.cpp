#include "service/codes.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "http/error.h"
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

void Codes::send(const Ident& to, const std::string& purpose) {
  if (!delivery_) throw http::Error(503, "验证码服务还没开通，暂时无法发送");
  const std::string code = random_digits(6);
  const int64_t now = now_ms();
  const int64_t id = db_.write([&](store::Conn& c) {
    auto last = c.integer("SELECT MAX(sent_ms) FROM codes WHERE kind = ?1 AND target = ?2 AND purpose = ?3",
                          to.kind, to.value, purpose);
    if (last && now - *last < kCodeResendMs) {
      const int64_t wait_s = (kCodeResendMs - (now - *last) + 999) / 1000;
      throw http::Error(429, "验证码发送太频繁，请 " + std::to_string(wait_s) + " 秒后再试");
    }
    // A new code replaces any earlier one for the same use.
    c.run("UPDATE codes SET used = 1 WHERE kind = ?1 AND target = ?2 AND purpose = ?3 AND used = 0", to.kind,
          to.value, purpose);
    c.run("DELETE FROM codes WHERE expires_ms < ?1", now - kCodeLifetimeMs);
    return *c.integer(
        "INSERT INTO codes(kind, target, purpose, code_hash, sent_ms, expires_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
        "RETURNING id",
        to.kind, to.value, purpose, digest(code, key_), now, now + kCodeLifetimeMs);
  });
  try {
    delivery_->deliver(to, purpose, code);
  } catch (...) {
    db_.write([&](store::Conn& c) { c.run("DELETE FROM codes WHERE id = ?1", id); });
    throw http::Error(503, "验证码发送失败，请稍后重试");
  }
}

CodeCheck Codes::check(store::Conn& c, const Ident& to, const std::string& purpose, const std::string& code) const {
  int64_t id = 0, attempts = 0;
  std::string hash;
  {
    auto s = c.query(
        "SELECT id, code_hash, attempts FROM codes WHERE kind = ?1 AND target = ?2 AND purpose = ?3 AND used = 0 "
        "AND expires_ms > ?4 ORDER BY sent_ms DESC LIMIT 1",
        to.kind, to.value, purpose, now_ms());
    if (!s.next()) return CodeCheck::missing;
    id = s.integer(0);
    hash = s.text(1);
    attempts = s.integer(2);
  }
  if (attempts >= kCodeMaxAttempts) return CodeCheck::exhausted;
  if (equal_secret(hash, digest(code, key_))) {
    c.run("UPDATE codes SET used = 1 WHERE id = ?1", id);
    return CodeCheck::ok;
  }
  c.run("UPDATE codes SET attempts = attempts + 1 WHERE id = ?1", id);
  return attempts + 1 >= kCodeMaxAttempts ? CodeCheck::exhausted : CodeCheck::wrong;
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
