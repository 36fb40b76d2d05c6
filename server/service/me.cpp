#include "http/error.h"
#include "repositories/accounts.h"
#include "repositories/fragments.h"
#include "repositories/sessions.h"
#include "service/accounts.h"
#include "service/body.h"
#include "service/civil.h"
#include "service/clock.h"
#include "service/crypto.h"
#include "service/sessions.h"

namespace qlet::service {
using http::Access;
using http::Reply;
using http::Request;

namespace {

size_t utf8_chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

const char* label(const std::string& kind) { return kind == "phone" ? "手机号" : "邮箱"; }

Ident ident_of(const json& body) { return parse_ident(body_string(body, "kind"), body_string(body, "target")); }

Reply ok() { return Reply(json{{"ok", true}}); }

json account(store::Conn& c, const std::string& user) {
  auto profile = repo::accounts::profile(c, user);
  if (!profile) throw http::Error(401, "登录已过期，请重新登录");
  json idents = json::array();
  for (const auto& i : repo::accounts::identities(c, user)) {
    const Ident ident{i.kind, i.value};
    idents.push_back({{"kind", ident.kind}, {"value", ident.value}, {"masked", masked(ident)}});
  }
  return json{{"userId", user},
              {"createdAt", profile->created_at},
              {"fragmentCount", repo::fragments::count(c, user)},
              {"hasPassword", profile->has_password},
              {"idents", idents}};
}

json devices(store::Conn& c, const http::Principal& me) {
  json list = json::array();
  for (const auto& d : repo::sessions::devices(c, me.user_id, now_ms() - kSessionIdleMs))
    list.push_back({{"id", d.id},
                    {"deviceName", d.name},
                    {"lastSeenAt", civil::iso_utc(d.last_seen_ms)},
                    {"current", d.id == me.session_id}});
  return list;
}

// A code sent to one of the account's own identities marks this session as verified.
CodeCheck verify(store::Conn& c, const Codes& codes, const http::Principal& me, const Ident& ident,
                 const std::string& code) {
  if (!repo::accounts::has_identity(c, me.user_id, ident.kind, ident.value))
    http::bad_request("只能用这个账号绑定的手机号或邮箱验证");
  CodeCheck r = codes.check(c, ident, "verify", code);
  if (r == CodeCheck::ok) repo::sessions::mark_verified(c, me.session_id, now_ms());
  return r;
}

// One identity per kind: binding a new one replaces the old. The code is
// checked first, so whether an address belongs to another account is only
// told to someone who has just proved they hold it.
struct BindOutcome {
  CodeCheck check;
  bool taken = false;
};
BindOutcome bind_identity(store::Conn& c, const Codes& codes, const std::string& user, const Ident& ident,
                          const std::string& code) {
  const CodeCheck r = codes.check(c, ident, "bind", code);
  if (r != CodeCheck::ok) return {r};
  auto owner = repo::accounts::owner(c, ident.kind, ident.value);
  if (owner && owner->user_id != user) return {r, true};
  if (!owner) {
    repo::accounts::remove_identities(c, user, ident.kind);
    repo::accounts::add_identity(c, user, ident.kind, ident.value, now_iso());
  }
  return {r};
}

void unbind_identity(store::Conn& c, const std::string& user, const std::string& kind) {
  if (!repo::accounts::has_identity(c, user, kind)) http::not_found(std::string("还没有绑定") + label(kind));
  if (repo::accounts::identity_count(c, user) <= 1) http::bad_request("至少保留一种登录方式");
  repo::accounts::remove_identities(c, user, kind);
}

}  // namespace

void add_me_routes(http::Router& router, Services& services, Codes& codes) {
  store::Database& db = services.db;

  router.get("/api/me", Access::user, [&db](Request& req) {
    return Reply(db.read([&](store::Conn& c) { return account(c, req.user()); }));
  });

  router.post("/api/me/verify", Access::user, [&db, &codes](Request& req) {
    json body = req.body();
    const Ident ident = ident_of(body);
    const std::string code = body_string(body, "code");
    refuse(db.write([&](store::Conn& c) { return verify(c, codes, *req.principal, ident, code); }));
    return ok();
  });

  router.post("/api/me/bind", Access::user, [&db, &codes](Request& req) {
    json body = req.body();
    const Ident ident = ident_of(body);
    const std::string code = body_string(body, "code");
    const BindOutcome out = db.write([&](store::Conn& c) { return bind_identity(c, codes, req.user(), ident, code); });
    refuse(out.check);
    if (out.taken) throw http::Error(409, std::string("这个") + label(ident.kind) + "已绑定其他账号");
    return ok();
  });

  router.del("/api/me/idents/{kind}", Access::user, [&db](Request& req) {
    const std::string kind = req.param("kind");
    if (kind != "phone" && kind != "email") http::bad_request("只支持手机号或邮箱");
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) { unbind_identity(c, req.user(), kind); });
    return ok();
  });

  router.post("/api/me/password", Access::user, [&db](Request& req) {
    json body = req.body();
    const std::string password = body_string(body, "password");
    if (utf8_chars(password) < kMinPasswordChars) http::bad_request("密码至少 8 位");
    if (password.size() > kMaxPasswordBytes) http::bad_request("密码太长了");
    require_recent_verify(*req.principal);
    const std::string hash = hash_password(password);
    db.write([&](store::Conn& c) { repo::accounts::set_password_hash(c, req.user(), hash); });
    return ok();
  });

  router.get("/api/me/sessions", Access::user, [&db](Request& req) {
    return Reply(db.read([&](store::Conn& c) { return devices(c, *req.principal); }));
  });

  router.del("/api/me/sessions/{id}", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      if (!repo::sessions::close(c, req.user(), req.param("id"))) http::not_found("找不到这台设备");
    });
    return ok();
  });

  router.post("/api/me/sessions/revoke-others", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) { repo::sessions::close_others(c, req.user(), req.principal->session_id); });
    return ok();
  });

  router.post("/api/me/delete", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      repo::accounts::mark_deleted(c, req.user(), now_ms());
      repo::sessions::close_all(c, req.user());
    });
    return ok();
  });
}

}  // namespace qlet::service
