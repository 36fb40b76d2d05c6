#include "service/collections.h"

namespace qlet::service {

std::vector<std::string> Collections::names() const {
  std::vector<std::string> out;
  for (const auto& [name, builder] : builders_) out.push_back(name);
  return out;
}

Collections::Text Collections::text(store::Conn& conn, const std::string& user_id, const std::string& name,
                                    int64_t rev, int64_t now_ms) const {
  if (auto hit = cached(user_id, name, rev, now_ms)) return hit;
  Built built = builders_.at(name)(conn, user_id, now_ms);
  auto text = std::make_shared<const std::string>(
      built.value.dump(-1, ' ', false, json::error_handler_t::replace));
  keep(user_id, name, Entry{rev, now_ms, built.valid_until_ms, text});
  return text;
}

Collections::Text Collections::cached(const std::string& user_id, const std::string& name, int64_t rev,
                                      int64_t now_ms) const {
  std::lock_guard lock(mu_);
  auto u = cache_.find(user_id);
  if (u == cache_.end()) return nullptr;
  auto e = u->second.colls.find(name);
  // A clock set back could make an old answer look current: build again.
  if (e == u->second.colls.end() || e->second.rev != rev || now_ms < e->second.built_ms ||
      now_ms >= e->second.valid_until_ms)
    return nullptr;
  lru_.splice(lru_.begin(), lru_, u->second.lru);
  return e->second.text;
}

void Collections::keep(const std::string& user_id, const std::string& name, Entry entry) const {
  const size_t size = entry.text->size();
  if (size > budget_) return;
  std::lock_guard lock(mu_);
  auto [u, fresh] = cache_.try_emplace(user_id);
  if (fresh) {
    lru_.push_front(user_id);
    u->second.lru = lru_.begin();
  } else {
    lru_.splice(lru_.begin(), lru_, u->second.lru);
  }
  auto& slot = u->second.colls[name];
  // A reader on an older snapshot must not replace a newer answer.
  if (slot.text && slot.rev > entry.rev) return;
  const size_t old = slot.text ? slot.text->size() : 0;
  u->second.bytes += size - old;
  bytes_ += size - old;
  slot = std::move(entry);
  while (bytes_ > budget_ && lru_.size() > 1) {
    auto victim = cache_.find(lru_.back());
    bytes_ -= victim->second.bytes;
    cache_.erase(victim);
    lru_.pop_back();
  }
}

}  // namespace qlet::service
