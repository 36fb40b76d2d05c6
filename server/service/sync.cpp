#include "service/sync.h"

#include <charconv>

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/clock.h"
#include "service/fragments.h"
#include "service/paging.h"

namespace qlet::service {

namespace {

struct Head {
  int64_t rev = 0;
  bool reset = false;
};

Head head(store::Conn& c, const std::string& user_id, int64_t since) {
  auto revision = repo::change_log::revision(c, user_id);
  if (!revision) throw http::Error(401, "登录已过期，请重新登录");
  return {revision->rev, since <= 0 || since > revision->rev || since < revision->min_rev};
}

// The deletions after `dels_since` (none when nothing) and the collections
// changed after `since` (all of them on a reset), as the answer's last members.
std::string tail(store::Conn& c, const Collections& collections, const std::string& user_id, int64_t since,
                 const Head& h, std::optional<int64_t> dels_since) {
  json dels = json::array();
  if (dels_since)
    for (auto& id : repo::change_log::deleted_since(c, user_id, *dels_since)) dels.push_back(std::move(id));
  std::vector<std::string> changed;
  if (h.reset) {
    changed = collections.names();
  } else {
    for (auto& name : repo::change_log::collections_since(c, user_id, since))
      if (collections.has(name)) changed.push_back(std::move(name));
  }
  // The collections come ready-made from their cache.
  std::string out = ",\"dels\":" + dels.dump();
  if (!changed.empty()) {
    const int64_t now = now_ms();
    out += ",\"colls\":{";
    for (size_t i = 0; i < changed.size(); ++i)
      out += (i ? ",\"" : "\"") + changed[i] + "\":" + *collections.text(c, user_id, changed[i], h.rev, now);
    out += '}';
  }
  return out + '}';
}

std::string opening(const Head& h) { return std::string("{\"reset\":") + (h.reset ? "true" : "false"); }

}  // namespace

std::string delta(store::Conn& c, const Fragments& fragments, const Collections& collections,
                  const std::string& user_id, int64_t since) {
  const Head h = head(c, user_id, since);
  // Assembled as text: the fragments are stored as JSON.
  return opening(h) + ",\"rev\":" + std::to_string(h.rev) +
         ",\"puts\":" + fragments.list_text(c, user_id, h.reset ? 0 : since) +
         tail(c, collections, user_id, since, h, h.reset ? std::nullopt : std::optional<int64_t>(since));
}

std::string delta_page(store::Conn& c, const Fragments& fragments, const Collections& collections,
                       const std::string& user_id, int64_t since, int64_t limit,
                       const std::optional<DeltaCursor>& after) {
  const Head h = head(c, user_id, since);
  const int64_t start = after ? after->start_rev : h.rev;
  auto page = fragments.page_text(c, user_id, after ? after->last_rev : (h.reset ? 0 : since), limit);
  if (page.more)
    return opening(h) + ",\"puts\":" + page.text + ",\"dels\":[],\"more\":true,\"next\":" +
           json(cursor_text(start, std::to_string(page.last_rev))).dump() + "}";
  // A reset's earlier pages may hold fragments deleted since the first one.
  std::optional<int64_t> dels_since;
  if (!h.reset) dels_since = since;
  else if (after) dels_since = start;
  return opening(h) + ",\"rev\":" + std::to_string(h.rev) + ",\"puts\":" + page.text +
         tail(c, collections, user_id, since, h, dels_since);
}

void add_sync_routes(http::Router& router, Services& services) {
  router.get("/api/sync", http::Access::user, [&services](http::Request& req) {
    const int64_t since = req.query_int("since", "since 必须是整数").value_or(0);
    const auto limit = page_limit(req);
    std::optional<DeltaCursor> after;
    if (auto a = page_after(req)) {
      int64_t last = 0;
      auto [end, ec] = std::from_chars(a->rest.data(), a->rest.data() + a->rest.size(), last);
      if (ec != std::errc() || end != a->rest.data() + a->rest.size()) http::bad_request("after 不是有效的翻页位置");
      after = DeltaCursor{a->n, last};
    }
    if (after && !limit) http::bad_request("after 要和 limit 一起用");
    return http::Reply::bytes(services.db.read([&](store::Conn& c) {
      return limit ? delta_page(c, services.fragments, services.collections, req.user(), since, *limit, after)
                   : delta(c, services.fragments, services.collections, req.user(), since);
    }), "application/json");
  });
}

}  // namespace qlet::service
