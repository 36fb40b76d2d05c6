#include "http/error.h"
#include "service/body.h"
#include "service/accounts.h"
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

std::vector<Ident> idents_of(store::Conn& c, const std::string& user) {
  std::vector<Ident> out;
  auto s = c.query("SELECT kind, value FROM idents WHERE user_id = ?1 ORDER BY kind DESC, created_at", user);
  while (s.next()) out.push_back({s.text(0), s.text(1)});
  return out;
}

const char* label(const std::string& kind) { return kind == "phone" ? "手机号" : "邮箱"; }

}  // namespace

void add_me_routes(http::Router& router, Services& services, Codes& codes) {
  store::Database& db = services.db;

  router.get("/api/me", Access::user, [&db](Request& req) {
    return Reply(db.read([&](store::Conn& c) {
      auto s = c.query("SELECT created_at, password_hash IS NOT NULL FROM users WHERE id = ?1", req.user());
      if (!s.next()) throw http::Error(401, "登录已过期，请重新登录");
      json idents = json::array();
      for (const Ident& i : idents_of(c, req.user()))
        idents.push_back({{"kind", i.kind}, {"value", i.value}, {"masked", masked(i)}});
      return json{{"userId", req.user()},
                  {"createdAt", s.text(0)},
                  {"fragmentCount", *c.integer("SELECT COUNT(*) FROM fragments WHERE user_id = ?1", req.user())},
                  {"hasPassword", s.integer(1) != 0},
                  {"idents", idents}};
    }));
  });

  router.post("/api/me/verify", Access::user, [&db, &codes](Request& req) {
    json body = req.body();
    const Ident ident = parse_ident(body_string(body, "kind"), body_string(body, "target"));
    const std::string code = body_string(body, "code");
    CodeCheck check = db.write([&](store::Conn& c) {
      if (!c.integer("SELECT 1 FROM idents WHERE kind = ?1 AND value = ?2 AND user_id = ?3", ident.kind, ident.value,
                     req.user()))
        http::bad_request("只能用这个账号绑定的手机号或邮箱验证");
      CodeCheck r = codes.check(c, ident, "verify", code);
      if (r == CodeCheck::ok)
        c.run("UPDATE sessions SET verified_ms = ?1 WHERE id = ?2", now_ms(), req.principal->session_id);
      return r;
    });
    refuse(check);
    return Reply(json{{"ok", true}});
  });

  router.post("/api/me/bind", Access::user, [&db, &codes](Request& req) {
    json body = req.body();
    const Ident ident = parse_ident(body_string(body, "kind"), body_string(body, "target"));
    const std::string code = body_string(body, "code");
    CodeCheck check = db.write([&](store::Conn& c) {
      auto owner = c.text("SELECT user_id FROM idents WHERE kind = ?1 AND value = ?2", ident.kind, ident.value);
      if (owner && *owner != req.user())
        throw http::Error(409, std::string("这个") + label(ident.kind) + "已绑定其他账号");
      CodeCheck r = codes.check(c, ident, "bind", code);
      if (r == CodeCheck::ok && !owner) {
        // One identity per kind: binding a new one replaces the old.
        c.run("DELETE FROM idents WHERE user_id = ?1 AND kind = ?2", req.user(), ident.kind);
        c.run("INSERT INTO idents(kind, value, user_id, created_at) VALUES(?1, ?2, ?3, ?4)", ident.kind, ident.value,
              req.user(), now_iso());
      }
      return r;
    });
    refuse(check);
    return Reply(json{{"ok", true}});
  });

  router.del("/api/me/idents/{kind}", Access::user, [&db](Request& req) {
    const std::string kind = req.param("kind");
    if (kind != "phone" && kind != "email") http::bad_request("只支持手机号或邮箱");
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      const int64_t total = *c.integer("SELECT COUNT(*) FROM idents WHERE user_id = ?1", req.user());
      if (!c.integer("SELECT 1 FROM idents WHERE user_id = ?1 AND kind = ?2", req.user(), kind))
        http::not_found(std::string("还没有绑定") + label(kind));
      if (total <= 1) http::bad_request("至少保留一种登录方式");
      c.run("DELETE FROM idents WHERE user_id = ?1 AND kind = ?2", req.user(), kind);
    });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/me/password", Access::user, [&db](Request& req) {
    json body = req.body();
    const std::string password = body_string(body, "password");
    if (utf8_chars(password) < kMinPasswordChars) http::bad_request("密码至少 8 位");
    if (password.size() > kMaxPasswordBytes) http::bad_request("密码太长了");
    require_recent_verify(*req.principal);
    const std::string hash = hash_password(password);
    db.write([&](store::Conn& c) { c.run("UPDATE users SET password_hash = ?1 WHERE id = ?2", hash, req.user()); });
    return Reply(json{{"ok", true}});
  });

  router.get("/api/me/sessions", Access::user, [&db](Request& req) {
    return Reply(db.read([&](store::Conn& c) {
      json list = json::array();
      auto s = c.query(
          "SELECT id, device_name, last_seen_ms FROM sessions WHERE user_id = ?1 AND last_seen_ms > ?2 "
          "ORDER BY last_seen_ms DESC",
          req.user(), now_ms() - kSessionIdleMs);
      while (s.next())
        list.push_back({{"id", s.text(0)},
                        {"deviceName", s.text(1)},
                        {"lastSeenAt", iso_utc(s.integer(2))},
                        {"current", s.text(0) == req.principal->session_id}});
      return list;
    }));
  });

  router.del("/api/me/sessions/{id}", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      if (c.run("DELETE FROM sessions WHERE id = ?1 AND user_id = ?2", req.param("id"), req.user()) == 0)
        http::not_found("找不到这台设备");
    });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/me/sessions/revoke-others", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      c.run("DELETE FROM sessions WHERE user_id = ?1 AND id <> ?2", req.user(), req.principal->session_id);
    });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/me/delete", Access::user, [&db](Request& req) {
    require_recent_verify(*req.principal);
    db.write([&](store::Conn& c) {
      c.run("UPDATE users SET deleted_ms = ?1 WHERE id = ?2", now_ms(), req.user());
      c.run("DELETE FROM sessions WHERE user_id = ?1", req.user());
    });
    return Reply(json{{"ok", true}});
  });
}

}  // namespace qlet::service
