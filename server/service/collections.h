// The derived collections delta sync sends under `colls` ("topics",
// "folders", "entities", "digests", "insights", "usage", "memos"), and a
// per-user cache of their JSON text.
//
// A builder returns a collection together with the moment until which the
// same data gives the same answer (a new week, a score that rounds
// differently, a capture dated ahead entering a window). A cached text is
// served only while the user's revision is the one it was built at and that
// moment has not come, so the cache never changes an answer: every write a
// client can see bumps the revision through the change log.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/db.h"

namespace qlet::service {

using nlohmann::json;

inline constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

struct Built {
  json value;
  int64_t valid_until_ms = kForever;
};

class Collections {
 public:
  using Builder = std::function<Built(store::Conn& conn, const std::string& user_id, int64_t now_ms)>;
  using Text = std::shared_ptr<const std::string>;

  explicit Collections(size_t cache_bytes = 64u << 20) : budget_(cache_bytes) {}

  void provide(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
  bool has(const std::string& name) const { return builders_.count(name) > 0; }
  std::vector<std::string> names() const;

  // The collection freshly built, for callers that keep working on it.
  json build(store::Conn& conn, const std::string& user_id, const std::string& name, int64_t now_ms) const {
    return builders_.at(name)(conn, user_id, now_ms).value;
  }

  // The collection as JSON text for the user at revision `rev` (read on
  // `conn`, in the same snapshot as `rev`), from the cache when it is still
  // the answer.
  Text text(store::Conn& conn, const std::string& user_id, const std::string& name, int64_t rev,
            int64_t now_ms) const;

 private:
  struct Entry {
    int64_t rev = 0, built_ms = 0, valid_until_ms = 0;
    Text text;
  };
  struct UserEntries {
    std::map<std::string, Entry> colls;
    size_t bytes = 0;
    std::list<std::string>::iterator lru;
  };

  Text cached(const std::string& user_id, const std::string& name, int64_t rev, int64_t now_ms) const;
  void keep(const std::string& user_id, const std::string& name, Entry entry) const;

  std::map<std::string, Builder> builders_;
  const size_t budget_;
  mutable std::mutex mu_;
  mutable std::unordered_map<std::string, UserEntries> cache_;
  mutable std::list<std::string> lru_;  // most recently used user first
  mutable size_t bytes_ = 0;
};

}  // namespace qlet::service
