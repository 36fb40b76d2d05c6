#include "service/sync.h"

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/clock.h"
#include "service/fragments.h"

namespace qlet::service {

std::string delta(store::Conn& c, const Fragments& fragments, const Collections& collections,
                  const std::string& user_id, int64_t since) {
  auto revision = repo::change_log::revision(c, user_id);
  if (!revision) throw http::Error(401, "登录已过期，请重新登录");
  const int64_t rev = revision->rev;
  const bool reset = since <= 0 || since > rev || since < revision->min_rev;

  std::vector<std::string> changed;
  json dels = json::array();
  if (reset) {
    changed = collections.names();
  } else {
    for (auto& id : repo::change_log::deleted_since(c, user_id, since)) dels.push_back(std::move(id));
    for (auto& name : repo::change_log::collections_since(c, user_id, since))
      if (collections.has(name)) changed.push_back(std::move(name));
  }
  // Assembled as text: the fragments are stored as JSON and the collections
  // come ready-made from their cache.
  std::string out = std::string("{\"reset\":") + (reset ? "true" : "false") + ",\"rev\":" + std::to_string(rev) +
                    ",\"puts\":" + fragments.list_text(c, user_id, reset ? 0 : since) + ",\"dels\":" + dels.dump();
  if (!changed.empty()) {
    const int64_t now = now_ms();
    out += ",\"colls\":{";
    for (size_t i = 0; i < changed.size(); ++i)
      out += (i ? ",\"" : "\"") + changed[i] + "\":" + *collections.text(c, user_id, changed[i], rev, now);
    out += '}';
  }
  out += '}';
  return out;
}

void add_sync_routes(http::Router& router, Services& services) {
  router.get("/api/sync", http::Access::user, [&services](http::Request& req) {
    const int64_t since = req.query_int("since", "since 必须是整数").value_or(0);
    return http::Reply::bytes(services.db.read([&](store::Conn& c) {
      return delta(c, services.fragments, services.collections, req.user(), since);
    }), "application/json");
  });
}

}  // namespace qlet::service
