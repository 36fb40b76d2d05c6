// Stored fragments as the client reads them (documents with fresh
// attachment addresses), and the calls the organising engine uses to read
// their text and store what it derived.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "repositories/fragments.h"
#include "store/db.h"

namespace qlet::service {

using nlohmann::json;
class MediaStore;

class Fragments {
 public:
  explicit Fragments(const MediaStore& media) : media_(media) {}

  std::optional<json> get(store::Conn& c, const std::string& user_id, const std::string& id) const;
  // Newest capture first. `after_rev` > 0 keeps only fragments changed since then.
  std::vector<json> list(store::Conn& c, const std::string& user_id, int64_t after_rev = 0,
                         int64_t limit = -1) const;
  // The same list as JSON text, assembled from the stored documents without
  // parsing them: the fast path for sync and the full list.
  std::string list_text(store::Conn& c, const std::string& user_id, int64_t after_rev = 0,
                        int64_t limit = -1) const;

  // A page of the fragments changed after `after_rev`, in revision order, as
  // JSON text; `last_rev` is the revision of its last fragment and `more`
  // whether others follow.
  struct Page {
    std::string text;
    int64_t last_rev = 0;
    bool more = false;
  };
  Page page_text(store::Conn& c, const std::string& user_id, int64_t after_rev, int64_t limit) const;
  // Fragments still being organised after the cursor (capture order), as
  // JSON text; `next` is the cursor after the last one, empty when no more follow.
  struct PendingPage {
    std::string text, next;
  };
  PendingPage pending_text(store::Conn& c, const std::string& user_id, int64_t after_ms, const std::string& after_id,
                           int64_t limit) const;

  using Text = repo::fragments::Text;
  std::optional<Text> text(store::Conn& c, const std::string& user_id, const std::string& id) const {
    return repo::fragments::text(c, user_id, id);
  }

  // Merges `fields` over the derived fields (a null value removes one), sets
  // `state` when given, and records the change for delta sync. False when the
  // fragment is gone (deleted meanwhile).
  bool set_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& fields,
                   const std::string& state = {}) const;

 private:
  json attachment_list(const std::vector<std::string>& media_ids) const;
  using Media = std::map<std::string, std::vector<std::string>>;
  // Appends a stored document to a JSON array's text, with its attachments.
  void append(std::string& out, const Media& media, const std::string& id, const std::string& doc) const;
  const MediaStore& media_;
};

}  // namespace qlet::service
