// The work done on fragments: the first organising pass, the deeper
// reading, and the upkeep after a deletion. Each step reads outside the
// write transaction and writes everything it derived for a whole batch in
// one transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/fragments.h"
#include "service/organise/candidates.h"
#include "service/organise/engine.h"
#include "store/db.h"

namespace qlet::organise {

class Pipeline {
 public:
  Pipeline(store::Database& db, const service::Fragments& fragments) : db_(db), fragments_(fragments) {}

  struct Item {
    std::string user, id;
  };
  // More work for the same transaction (the queue's bookkeeping), so that a
  // batch costs one commit.
  using Also = std::function<void(store::Conn&)>;
  // Organises a batch in one transaction; returns the items it organised
  // (the others were gone or organised already).
  std::vector<Item> organise(const std::vector<Item>& items, int64_t now_ms, const Also& also = {});
  // The deeper reading of a batch, stored in one transaction.
  void deepen(const std::vector<Item>& items, int64_t now_ms, const Also& also = {});
  // Both of a round's passes in one transaction (one commit, and the pages
  // both change for the same users written once): organises `to_organise`
  // and deepens `to_deepen`. Returns the items it organised. Nothing is
  // written when neither has work and there is no `also`.
  std::vector<Item> organise_and_deepen(const std::vector<Item>& to_organise, const std::vector<Item>& to_deepen,
                                        int64_t now_ms, const Also& also = {});
  // After deletions (the fragments' own rows went with them): topics note
  // their deaths and the collections built from fragments are marked changed.
  void refresh(const std::string& user, int64_t now_ms, const Also& also = {});

 private:
  // What the rules should know of a user, read once per batch: the tags and
  // learned words and, when asked for, the latest organised fragments a new
  // one may be a near-duplicate of.
  struct UserInput {
    UserContext ctx;
    std::vector<Candidates::Entry> candidates;
    std::unordered_map<std::string_view, size_t> slots;  // each candidate's place, by its id
  };
  using Users = std::map<std::string, UserInput>;
  // The texts of `items` in their order (nothing for those gone) and each
  // of their users' input, read in one snapshot; the tags and near-duplicate
  // candidates only for organising.
  std::vector<std::optional<service::Fragments::Text>> read(const std::vector<Item>& items, bool organising,
                                                            Users& users);

  // A batch read and analysed (or deeply read) outside the transaction, and
  // what its transaction writes.
  struct Organising;
  struct Deepening;
  void prepare(Organising& o, const std::vector<Item>& items);
  void prepare(Deepening& d, const std::vector<Item>& items);
  std::vector<Item> write(store::Conn& c, const Organising& o, int64_t now_ms);
  void write(store::Conn& c, const Deepening& d, int64_t now_ms);

  store::Database& db_;
  const service::Fragments& fragments_;
  Candidates candidates_;
};

}  // namespace qlet::organise
