// The work done on one fragment: the first organising pass, the deeper
// reading, and the upkeep after a deletion. Each step reads outside the
// write transaction and writes everything it derived in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/fragments.h"
#include "service/organise/engine.h"
#include "store/db.h"

namespace qlet::organise {

class Pipeline {
 public:
  Pipeline(store::Database& db, const service::Fragments& fragments) : db_(db), fragments_(fragments) {}

  struct Item {
    std::string user, id;
  };
  // Organises a batch in one transaction; returns the items it organised
  // (the others were gone or organised already).
  std::vector<Item> organise(const std::vector<Item>& items, int64_t now_ms);
  // The deeper reading of a batch, stored in one transaction.
  void deepen(const std::vector<Item>& items, int64_t now_ms);
  // After deletions (the fragments' own rows went with them): topics note
  // their deaths and the collections built from fragments are marked changed.
  void refresh(const std::string& user, int64_t now_ms);

 private:
  // A fragment's text, what the rules should know of its user and, when
  // asked for, the latest organised fragments it may be a near-duplicate of
  // (id, content).
  struct Input {
    std::optional<service::Fragments::Text> text;
    UserContext ctx;
    std::vector<std::pair<std::string, std::string>> candidates;
  };
  Input read(const std::string& user, const std::string& id, bool with_candidates);

  store::Database& db_;
  const service::Fragments& fragments_;
};

}  // namespace qlet::organise
