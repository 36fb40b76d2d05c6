// Stored fragments as the client reads them, and the calls the organising
// engine uses to read their text and store what it derived.
#pragma once

#include <nlohmann/json.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::service {

using nlohmann::json;
class MediaStore;

// Fields the service itself owns; derived fields may not overwrite them.
bool is_core_field(const std::string& name);

// Rebuilds the stored JSON document of a fragment from its columns (and sets
// its revision when `rev` > 0); record_put calls it, so every recorded change
// refreshes the document. An empty `user_id` skips the ownership check.
void refresh_document(store::Conn& c, const std::string& fragment_id, const std::string& user_id = {},
                      int64_t rev = 0);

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

  struct Text {
    std::string content;
    std::string captured_at;
    std::string source_app;
    std::string state;
    json derived;  // what the engine stored so far (an object)
  };
  std::optional<Text> text(store::Conn& c, const std::string& user_id, const std::string& id) const;

  // Merges `fields` over the derived fields (a null value removes one), sets
  // `state` when given, and records the change for delta sync. False when the
  // fragment is gone (deleted meanwhile).
  bool set_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& fields,
                   const std::string& state = {}) const;

 private:
  // Attachment media ids of the user's fragments, by fragment id.
  std::map<std::string, std::vector<std::string>> attachments(store::Conn& c, const std::string& user_id) const;
  json attachment_list(const std::vector<std::string>& media_ids) const;
  const MediaStore& media_;
};

}  // namespace qlet::service
