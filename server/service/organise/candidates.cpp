#include "service/organise/candidates.h"

namespace qlet::organise {

namespace {

size_t size_of(const std::string& id, const Shingles& s) {
  return id.size() + s.text.size() * sizeof(char32_t) + s.bigrams.size() * sizeof(uint64_t) + 128;
}

}  // namespace

Shingles shingles_of(store::Conn& c, const std::string& id) {
  return shingles(c.text("SELECT content FROM fragments WHERE id = ?1", id).value_or(""));
}

std::vector<Candidates::Entry> Candidates::window(store::Conn& c, const std::string& user, int size) {
  std::vector<std::string> ids;
  {
    auto s = c.query(kWindowQuery, user, size);
    while (s.next()) ids.push_back(s.text(0));
  }
  auto found = users_.find(user);
  Held old;
  if (found != users_.end()) {
    old = std::move(found->second);
    lru_.erase(old.use);
    bytes_ -= old.bytes;
    users_.erase(found);
  }
  Held now;
  now.by_id.reserve(ids.size());
  std::vector<Entry> out;
  out.reserve(ids.size());
  for (auto& id : ids) {
    std::shared_ptr<const Shingles> text;
    // Texts still in the window move across whole (no new node, no key copy).
    if (auto held = old.by_id.extract(id); !held.empty()) {
      text = held.mapped();
      now.by_id.insert(std::move(held));
    } else {
      text = std::make_shared<const Shingles>(shingles_of(c, id));
      now.by_id.emplace(id, text);
    }
    now.bytes += size_of(id, *text);
    out.emplace_back(std::move(id), std::move(text));
  }
  forget_until_within(max_bytes_ > now.bytes ? max_bytes_ - now.bytes : 0);
  lru_.push_front(user);
  now.use = lru_.begin();
  bytes_ += now.bytes;
  users_.emplace(user, std::move(now));
  return out;
}

void Candidates::forget_until_within(size_t bytes) {
  while (bytes_ > bytes && !lru_.empty()) {
    auto it = users_.find(lru_.back());
    bytes_ -= it->second.bytes;
    users_.erase(it);
    lru_.pop_back();
  }
}

}  // namespace qlet::organise
