#include "http/error.h"
#include "repositories/fragments.h"
#include "service/clock.h"
#include "service/organise/comb.h"
#include "service/organise/corrections.h"
#include "service/organise/memos.h"
#include "service/organise/routes.h"

namespace qlet::organise {

using http::Access;
using http::Reply;
using http::Request;

void add_fragment_routes(http::Router& router, service::Services& s) {
  store::Database& db = s.db;
  const service::Fragments& fragments = s.fragments;

  router.get("/api/fragments/pending", Access::user, [&db, &fragments](Request& req) {
    return db.read([&](store::Conn& c) {
      json waiting = json::array();
      for (const auto& id : repo::fragments::pending_ids(c, req.user()))
        if (auto f = fragments.get(c, req.user(), id)) waiting.push_back(std::move(*f));
      return Reply(json{{"fragments", waiting}, {"reminders", memos::open_reminders(c, req.user(), service::now_ms())}});
    });
  });

  router.post("/api/fragments/{id}/corrections", Access::user, [&db, &fragments](Request& req) {
    json body = req.body();
    json fragment = db.write(
        [&](store::Conn& c) { return correct(c, fragments, req.user(), req.param("id"), body, service::now_ms()); });
    return Reply(json{{"fragment", fragment}});
  });

  router.post("/api/fragments/{id}/split", Access::user, [&db, &fragments](Request& req) {
    return Reply(db.write([&](store::Conn& c) { return split_merge_group(c, fragments, req.user(), req.param("id")); }));
  });

  router.get("/api/fragments/{id}/comb", Access::user, [&db](Request& req) {
    return Reply(db.read([&](store::Conn& c) { return comb::items(c, req.user(), req.param("id")); }));
  });
  router.post("/api/fragments/{id}/comb", Access::user, [&db](Request& req) {
    json body = req.body();
    return Reply(db.write([&](store::Conn& c) {
      return comb::create(c, req.user(), req.param("id"), body, service::now_ms());
    }), 201);
  });
  router.post("/api/fragments/{id}/comb/{itemId}", Access::user, [&db](Request& req) {
    json body = req.body();
    db.write([&](store::Conn& c) { comb::update(c, req.user(), req.param("id"), req.param("itemId"), body); });
    return Reply(json{{"ok", true}});
  });
  router.del("/api/fragments/{id}/comb/{itemId}", Access::user, [&db](Request& req) {
    db.write([&](store::Conn& c) { comb::remove(c, req.user(), req.param("id"), req.param("itemId")); });
    return Reply(json{{"ok", true}});
  });
  router.post("/api/fragments/{id}/comb/{itemId}/thoughts", Access::user, [&db](Request& req) {
    json body = req.body();
    return Reply(db.write([&](store::Conn& c) {
      return comb::add_thought(c, req.user(), req.param("id"), req.param("itemId"), body);
    }), 201);
  });
  router.del("/api/fragments/{id}/comb/{itemId}/thoughts/{thoughtId}", Access::user, [&db](Request& req) {
    db.write([&](store::Conn& c) {
      comb::remove_thought(c, req.user(), req.param("id"), req.param("itemId"), req.param("thoughtId"));
    });
    return Reply(json{{"ok", true}});
  });
}

}  // namespace qlet::organise
