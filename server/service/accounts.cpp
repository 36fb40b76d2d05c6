#include "service/accounts.h"

#include <memory>

#include "http/error.h"
#include "repositories/accounts.h"
#include "repositories/media.h"
#include "repositories/sessions.h"
#include "service/body.h"
#include "service/clock.h"
#include "service/crypto.h"
#include "service/media.h"
#include "service/sessions.h"

namespace qlet::service {
using http::Access;
using http::Reply;
using http::Request;

namespace {

Device device_of(const json& body) {
  Device d{body_string(body, "deviceId"), body_string(body, "deviceName")};
  if (d.id.size() > 64 || d.name.size() > 64) http::bad_request("设备信息太长");
  return d;
}

bool expired(const repo::accounts::Owner& o) { return o.deleted_ms && now_ms() - *o.deleted_ms > kDeletionGraceMs; }

// The account behind an identity; an account whose deletion grace period has
// ended is removed first, so the identity starts afresh.
std::optional<std::string> user_of(store::Conn& c, const Ident& ident) {
  auto owner = repo::accounts::owner(c, ident.kind, ident.value);
  if (!owner) return std::nullopt;
  if (!expired(*owner)) return owner->user_id;
  repo::accounts::remove(c, owner->user_id);
  return std::nullopt;
}

// Wrong passwords per address: at most kMaxFailures in kFailureWindowMs,
// counted whether or not the address has an account, so the limit reveals
// nothing either. Kept in the database, so every instance counts alike.
class PasswordFailures {
 public:
  explicit PasswordFailures(store::Database& db) : db_(db) {}
  bool blocked(const std::string& email) {
    return db_.read([&](store::Conn& c) {
      return repo::accounts::password_failures_since(c, email, now_ms() - kFailureWindowMs) >= kMaxFailures;
    });
  }
  void add(const std::string& email) {
    const int64_t now = now_ms();
    db_.write([&](store::Conn& c) { repo::accounts::add_password_failure(c, email, now, now - kFailureWindowMs); });
  }

 private:
  static constexpr int64_t kMaxFailures = 10;
  static constexpr int64_t kFailureWindowMs = 15 * 60'000;
  store::Database& db_;
};

Reply signed_in(const std::string& token, bool is_new) {
  return Reply(json{{"token", {{"token", token}}}, {"isNew", is_new}});
}

}  // namespace

void add_auth_routes(http::Router& router, Services& services, Codes& codes, Captcha& captcha) {
  store::Database& db = services.db;

  router.post("/api/auth/code", Access::open, [&codes, &captcha](Request& req) {
    json body = req.body();
    const Ident to = parse_ident(body_string(body, "kind"), body_string(body, "target"));
    const std::string purpose = body_string(body, "purpose");
    if (!valid_purpose(purpose)) http::bad_request("验证码用途不对");
    // SMS costs money and invites abuse; e-mail codes go without the captcha.
    if (to.kind == "phone" && captcha.required()) captcha.redeem(body_string(body, "ticket"), body_string(body, "randstr"));
    codes.send(to, purpose, req.raw.remote_addr);
    return Reply(json{{"ok", true}});
  });

  router.post("/api/auth/login-code", Access::open, [&db, &codes](Request& req) {
    json body = req.body();
    const Ident ident = parse_ident(body_string(body, "kind"), body_string(body, "target"));
    const std::string code = body_string(body, "code");
    if (!body.value("agree", false)) http::bad_request("请先同意用户协议和隐私政策");
    const Device device = device_of(body);
    struct Outcome {
      CodeCheck check;
      std::string token;
      bool is_new = false;
    };
    Outcome out = db.write([&](store::Conn& c) {
      Outcome o{codes.check(c, ident, "login", code), {}, false};
      if (o.check != CodeCheck::ok) return o;
      auto user = user_of(c, ident);
      o.is_new = !user;
      if (!user) {
        user = new_id('u');
        repo::accounts::create(c, *user, now_iso());
        repo::accounts::add_identity(c, *user, ident.kind, ident.value, now_iso());
      }
      repo::accounts::restore(c, *user);
      o.token = open_session(c, *user, device);
      return o;
    });
    refuse(out.check);
    return signed_in(out.token, out.is_new);
  });

  auto failures = std::make_shared<PasswordFailures>(db);
  router.post("/api/auth/login", Access::open, [&db, failures](Request& req) {
    json body = req.body();
    const std::string password = body_string(body, "password");
    const Device device = device_of(body);
    std::optional<Ident> ident;
    try {
      ident = parse_ident("email", body_string(body, "email"));
    } catch (const http::Error&) {
    }
    const std::string key = ident ? ident->value : std::string();
    if (failures->blocked(key)) throw http::Error(429, "密码错误次数太多，请 15 分钟后再试");
    auto found = db.read([&](store::Conn& c) -> std::optional<repo::accounts::PasswordOwner> {
      if (!ident) return std::nullopt;
      auto o = repo::accounts::password_owner(c, ident->value);
      if (o && expired(o->owner)) return std::nullopt;
      return o;
    });
    // The same work and the same answer whether or not the account exists.
    static const std::string decoy = hash_password(random_hex(16));
    const bool ok =
        check_password(found ? found->password_hash : decoy, password.substr(0, kMaxPasswordBytes)) && found;
    if (!ok) {
      failures->add(key);
      throw http::Error(401, "邮箱或密码不对");
    }
    const std::string token = db.write([&](store::Conn& c) {
      repo::accounts::restore(c, found->owner.user_id);
      return open_session(c, found->owner.user_id, device);
    });
    return signed_in(token, false);
  });

  router.post("/api/auth/logout", Access::user, [&db](Request& req) {
    db.write([&](store::Conn& c) { repo::sessions::close(c, req.principal->session_id); });
    return Reply(json{{"ok", true}});
  });
}

void purge_deleted_accounts(store::Database& db, const MediaStore& media) {
  const int64_t cutoff = now_ms() - kDeletionGraceMs;
  auto media_ids = db.write([&](store::Conn& c) {
    auto ids = repo::media::of_accounts_deleted_before(c, cutoff);
    repo::accounts::remove_deleted_before(c, cutoff);
    return ids;
  });
  for (const auto& id : media_ids) media.remove_file(id);
}

}  // namespace qlet::service
