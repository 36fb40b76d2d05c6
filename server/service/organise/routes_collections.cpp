#include "http/error.h"
#include "service/clock.h"
#include "service/organise/digest.h"
#include "service/organise/entity_records.h"
#include "service/organise/folders.h"
#include "service/organise/memos.h"
#include "service/organise/routes.h"
#include "service/organise/topics.h"

namespace qlet::organise {

using http::Access;
using http::Reply;
using http::Request;

namespace {

std::string stringMember(const json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) http::bad_request(std::string("缺少 ") + key);
  return body[key].get<std::string>();
}

}  // namespace

void addCollectionRoutes(http::Router& router, service::Services& s) {
  store::Database& db = s.db;
  const service::Fragments& fragments = s.fragments;

  // Each collection is served as the sync's `colls` builds it.
  service::Collections& colls = s.collections;
  colls.provide("topics", [](store::Conn& c, const std::string& u) { return topics::list(c, u, service::now_ms()); });
  colls.provide("folders", [](store::Conn& c, const std::string& u) {
    return folders::list(c, u, topics::mounted(c, u), service::now_ms());
  });
  colls.provide("entities", [](store::Conn& c, const std::string& u) { return entity_records::list(c, u); });
  colls.provide("digests", [](store::Conn& c, const std::string& u) { return digest::digests(c, u, service::now_ms()); });
  colls.provide("insights", [](store::Conn& c, const std::string& u) { return digest::insights(c, u, service::now_ms()); });
  colls.provide("usage", [](store::Conn& c, const std::string& u) { return digest::usage(c, u, service::now_ms()); });
  colls.provide("memos", [](store::Conn& c, const std::string& u) { return memos::list(c, u); });

  for (const char* name : {"topics", "folders", "entities", "digests", "insights", "usage", "memos"}) {
    router.get(std::string("/api/") + name, Access::user, [&db, &colls, name = std::string(name)](Request& req) {
      return Reply(db.read([&](store::Conn& c) { return colls.build(c, req.user(), name); }));
    });
  }

  router.get("/api/entities/{id}/history", Access::user, [&db](Request& req) {
    auto h = db.read([&](store::Conn& c) {
      return entity_records::history(c, req.user(), req.param("id"), service::now_ms());
    });
    if (!h) http::not_found("找不到这个实体");
    return Reply(*h);
  });

  router.post("/api/topics/{id}/rename", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    std::string name = stringMember(body, "name");
    db.write([&](store::Conn& c) { topics::rename(c, fragments, req.user(), req.param("id"), name, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });
  router.post("/api/topics/{id}/merge", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    std::string into = stringMember(body, "intoId");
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
    db.write([&](store::Conn& c) { folders::recordUse(c, req.user(), req.param("id"), kind, service::now_ms()); });
    return Reply(json{{"ok", true}});
  });

  router.post("/api/insights/toggle", Access::user, [&db](Request& req) {
    json body = req.body();
    if (!body.contains("enabled") || !body["enabled"].is_boolean()) http::bad_request("enabled 必须是 true 或 false");
    bool enabled = body["enabled"];
    return Reply(db.write([&](store::Conn& c) {
      digest::setInsights(c, req.user(), enabled);
      return digest::insights(c, req.user(), service::now_ms());
    }));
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
