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

// A user's near-duplicate window, newest capture first: the ids (column 0)
// and capture moments (column 1) of the user's (?1) latest ?2 organised
// fragments, served by the index of organised fragments alone.
inline constexpr const char* kWindowQuery =
    "SELECT id, captured_ms FROM fragments "
    "WHERE user_id = ?1 AND state != 'processing' ORDER BY captured_ms DESC, id LIMIT ?2";

// A stored fragment's text made ready for comparison (empty when it is gone).
Shingles shingles_of(store::Conn& c, const std::string& id);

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
