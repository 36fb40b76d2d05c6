// The latest organised fragments of each user, made ready for near-duplicate
// comparison and kept between batches: a fragment's text never changes once
// captured, so a batch reads the window's ids and only the texts new to it.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/organise/engine.h"
#include "store/db.h"

namespace qlet::organise {

class Candidates {
 public:
  using Entry = std::pair<std::string, std::shared_ptr<const Shingles>>;  // fragment id, its text
  // Users' windows held at most, in bytes of prepared text (roughly).
  explicit Candidates(size_t max_bytes = 32u << 20) : max_bytes_(max_bytes) {}

  // The user's latest `size` organised fragments, newest capture first, as
  // the snapshot `c` has them.
  std::vector<Entry> window(store::Conn& c, const std::string& user, int size);

 private:
  struct Held {
    std::unordered_map<std::string, std::shared_ptr<const Shingles>> by_id;
    size_t bytes = 0;
    std::list<std::string>::iterator use;  // its place in `lru_`
  };
  void forget_until_within(size_t bytes);

  size_t max_bytes_, bytes_ = 0;
  std::unordered_map<std::string, Held> users_;
  std::list<std::string> lru_;  // users, most recently used first
};

}  // namespace qlet::organise
