#include <limits>

#include "http/error.h"
#include "repositories/fragments.h"
#include "service/clock.h"
#include "service/paging.h"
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

  // Whole, or paged with ?limit (capture order; the open reminders come with
  // the first page, `next` with every page but the last).
  router.get("/api/fragments/pending", Access::user, [&db, &fragments](Request& req) {
    const auto limit = service::page_limit(req);
    const auto after = service::page_after(req);
    return Reply::bytes(db.read([&](store::Conn& c) {
      auto page = fragments.pending_text(c, req.user(), after ? after->n : std::numeric_limits<int64_t>::min(),
                                         after ? after->rest : "",
                                         limit.value_or(-1));
      std::string out = "{\"fragments\":" + page.text;
      if (!after)
        out += ",\"reminders\":" + memos::open_reminders(c, req.user(), service::now_ms())
                                        .dump(-1, ' ', false, json::error_handler_t::replace);
      if (!page.next.empty()) out += ",\"next\":" + json(page.next).dump();
      return out + "}";
    }), "application/json");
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
