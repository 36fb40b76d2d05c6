#include "service/sync.h"

#include "http/error.h"
#include "service/clock.h"
#include "service/fragments.h"

namespace qlet::service {

std::string delta(store::Conn& c, const Fragments& fragments, const Collections& collections,
                  const std::string& user_id, int64_t since) {
  auto s = c.query("SELECT rev, min_rev FROM users WHERE id = ?1", user_id);
  if (!s.next()) throw http::Error(401, "登录已过期，请重新登录");
  const int64_t rev = s.integer(0), min_rev = s.integer(1);
  const bool reset = since <= 0 || since > rev || since < min_rev;

  std::vector<std::string> changed;
  json dels = json::array();
  if (reset) {
    changed = collections.names();
  } else {
    auto t = c.query("SELECT fragment_id FROM tombstones WHERE user_id = ?1 AND rev > ?2", user_id, since);
    while (t.next()) dels.push_back(t.text(0));
    auto k = c.query("SELECT coll FROM coll_revs WHERE user_id = ?1 AND rev > ?2 ORDER BY coll", user_id, since);
    while (k.next())
      if (collections.has(k.text(0))) changed.push_back(k.text(0));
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
