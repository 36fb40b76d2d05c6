#include "http/error.h"
#include "repositories/change_log.h"
#include "service/clock.h"
#include "service/organise/digest.h"
#include "service/organise/entity_records.h"
#include "service/organise/folders.h"
#include "service/organise/horizons.h"
#include "service/organise/memos.h"
#include "service/organise/routes.h"
#include "service/organise/topics.h"

namespace qlet::organise {

using http::Access;
using http::Reply;
using http::Request;

namespace {

constexpr int64_t kDayMs = 86'400'000;

std::string string_member(const json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) http::bad_request(std::string("缺少 ") + key);
  return body[key].get<std::string>();
}

}  // namespace

void add_collection_routes(http::Router& router, service::Services& s) {
  store::Database& db = s.db;
  const service::Fragments& fragments = s.fragments;

  // Each collection is served as the sync's `colls` carries it, from the same cache.
  service::Collections& colls = s.collections;
  using service::Built;
  using service::kForever;
  colls.provide("topics", [](store::Conn& c, const std::string& u, int64_t now) {
    return Built{topics::list(c, u, now), horizons::window(c, u, now, kDayMs)};
  });
  colls.provide("folders", [](store::Conn& c, const std::string& u, int64_t now) {
    return Built{folders::list(c, u, topics::mounted(c, u), now), folders::scores_change_at(c, u, now)};
  });
  colls.provide("entities", [](store::Conn& c, const std::string& u, int64_t) {
    return Built{entity_records::list(c, u), kForever};
  });
  // Written by the delivery round, which marks them changed as it writes.
  colls.provide("digests", [](store::Conn& c, const std::string& u, int64_t now) {
    return Built{digest::digests(c, u, now), kForever};
  });
  colls.provide("insights", [](store::Conn& c, const std::string& u, int64_t now) {
    json value = digest::insights(c, u, now);
    // Switched off, the answer never depends on the day.
    return Built{value, value["enabled"].get<bool>() ? horizons::window(c, u, now, 1) : kForever};
  });
  colls.provide("usage", [](store::Conn& c, const std::string& u, int64_t now) {
    return Built{digest::usage(c, u, now), horizons::next_local_day(now)};
  });
  colls.provide("memos", [](store::Conn& c, const std::string& u, int64_t) {
    return Built{memos::list(c, u), kForever};
  });

  for (const char* name : {"topics", "folders", "entities", "digests", "insights", "usage", "memos"}) {
    router.get(std::string("/api/") + name, Access::user, [&db, &colls, name = std::string(name)](Request& req) {
      auto text = db.read([&](store::Conn& c) {
        auto revision = repo::change_log::revision(c, req.user());
        if (!revision) throw http::Error(401, "登录已过期，请重新登录");
        return colls.text(c, req.user(), name, revision->rev, service::now_ms());
      });
      return Reply::bytes(*text, "application/json");
    });
  }

  router.get("/api/entities/{id}/history", Access::user, [&db](Request& req) {
    auto h = db.read([&](store::Conn& c) {
      return entity_records::history(c, req.user(), req.param("id"), service::now_ms());
    });
    if (!h) http::not_found("找不到这个实体");
    return Reply(*h);
  });

  router.post("/api/entities/{id}/merge", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    std::string name = string_member(body, "name");
    db.write([&](store::Conn& c) { entity_records::merge_candidate(c, fragments, req.user(), req.param("id"), name); });
    return Reply(json{{"ok", true}});
  });
  router.post("/api/entities/{id}/distinct", Access::user, [&db](Request& req) {
    json body = req.body();
    std::string name = string_member(body, "name");
    db.write([&](store::Conn& c) { entity_records::keep_apart(c, req.user(), req.param("id"), name); });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/topics/{id}/rename", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    std::string name = string_member(body, "name");
    db.write([&](store::Conn& c) { topics::rename(c, fragments, req.user(), req.param("id"), name, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });
  router.post("/api/topics/{id}/merge", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    std::string into = string_member(body, "intoId");
    db.write([&](store::Conn& c) { topics::merge(c, fragments, req.user(), req.param("id"), into, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });
  router.post("/api/topics/{id}/undo", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    if (!body.contains("eventIndex") || !body["eventIndex"].is_number_integer())
      http::bad_request("eventIndex 必须是整数");
    int64_t index = body["eventIndex"];
    db.write([&](store::Conn& c) { topics::undo(c, fragments, req.user(), req.param("id"), index, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });
  router.get("/api/topics/{id}/brief", Access::user, [&db](Request& req) {
    std::string week = req.query("week");
    return Reply(db.read([&](store::Conn& c) { return topics::brief(c, req.user(), req.param("id"), week); }));
  });

  router.post("/api/folders/{id}/usage", Access::user, [&db](Request& req) {
    json body = req.body();
    std::string kind = body.contains("kind") && body["kind"].is_string() ? body["kind"].get<std::string>() : "";
    db.write([&](store::Conn& c) { folders::record_use(c, req.user(), req.param("id"), kind, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/insights/toggle", Access::user, [&db](Request& req) {
    json body = req.body();
    if (!body.contains("enabled") || !body["enabled"].is_boolean()) http::bad_request("enabled 必须是 true 或 false");
    bool enabled = body["enabled"];
    return Reply(db.write([&](store::Conn& c) {
      digest::set_insights(c, req.user(), enabled);
      return digest::insights(c, req.user(), service::now_ms());
    }));
  });

  router.post("/api/digests/{id}/responses", Access::user, [&db](Request& req) {
    json body = req.body();
    std::string entry_id = string_member(body, "entryId");
    std::string response = string_member(body, "response");
    db.write([&](store::Conn& c) {
      digest::respond(c, req.user(), req.param("id"), entry_id, response, service::now_ms());
    });
    return Reply(json{{"ok", true}});
  });
  router.get("/api/digests/subscription", Access::user, [&db](Request& req) {
    // `handledWeek`: the latest week whose delivery moment the service has
    // met, written or passed over (null before the first).
    return Reply(db.read([&](store::Conn& c) {
      auto week = c.text("SELECT max(week_start) FROM org_digests WHERE user_id = ?1", req.user());
      return json{{"enabled", digest::subscribed(c, req.user())}, {"handledWeek", week ? json(*week) : json()}};
    }));
  });
  router.post("/api/digests/subscription", Access::user, [&db](Request& req) {
    json body = req.body();
    if (!body.contains("enabled") || !body["enabled"].is_boolean()) http::bad_request("enabled 必须是 true 或 false");
    bool enabled = body["enabled"];
    db.write([&](store::Conn& c) { digest::set_subscribed(c, req.user(), enabled); });
    return Reply(json{{"enabled", enabled}});
  });

  router.post("/api/memos", Access::user, [&db](Request& req) {
    json body = req.body();
    return Reply(db.write([&](store::Conn& c) { return memos::create(c, req.user(), body, service::now_ms()); }), 201);
  });
  router.del("/api/memos/{id}", Access::user, [&db](Request& req) {
    db.write([&](store::Conn& c) { memos::remove(c, req.user(), req.param("id")); });
    return Reply(json{{"ok", true}});
  });
}

}  // namespace qlet::organise
