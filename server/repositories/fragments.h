// Stored fragments: the capture's own columns, the fields the organising
// engine derived (a JSON object), links to attached media, and the JSON
// document each fragment is read as (kept in step by record_put).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::repo::fragments {

using nlohmann::json;

// Fields the service itself owns; derived fields may not overwrite them.
bool is_core_field(const std::string& name);

struct NewFragment {
  std::string id, user_id;
  std::optional<std::string> client_id;
  std::string content, content_hash, media_type, captured_at;
  int64_t captured_ms = 0;
  std::string ingested_at, channel;
  std::optional<std::string> source_app;
  bool is_truncated = false;
  int64_t original_length = 0;
  std::optional<std::string> original;  // the whole text when `content` was cut
  std::vector<std::string> media_ids;   // attachments, in order
};
// Stored as "processing"; its document follows with record_put.
void insert(store::Conn& c, const NewFragment& f);

// A changed fragment: rebuilds its document at the user's next revision.
void record_put(store::Conn& c, const std::string& user_id, const std::string& id);
// Rebuilds a document without a new revision (fragments stored before documents were kept).
void refresh_document(store::Conn& c, const std::string& id);
std::vector<std::string> ids_without_document(store::Conn& c);

// Removes the fragment and remembers its client id (a late retry of its capture
// must not store it again); returns the media it linked to (which may now be
// unlinked). Nothing when the user has no such fragment.
std::optional<std::vector<std::string>> remove(store::Conn& c, const std::string& user_id, const std::string& id,
                                               int64_t now_ms);

std::optional<std::string> id_by_client(store::Conn& c, const std::string& user_id, const std::string& client_id);
// Whether a fragment captured under this client id was deleted.
bool client_deleted(store::Conn& c, const std::string& user_id, const std::string& client_id);
std::optional<std::string> state(store::Conn& c, const std::string& user_id, const std::string& id);
// Sets the state alone; the caller records the put.
void set_state(store::Conn& c, const std::string& id, const std::string& state);
bool exists(store::Conn& c, const std::string& user_id, const std::string& id);
int64_t count(store::Conn& c, const std::string& user_id);

std::optional<std::string> document(store::Conn& c, const std::string& user_id, const std::string& id);
// The documents newest capture first; `after_rev` > 0 keeps only those changed since then.
void each_document(store::Conn& c, const std::string& user_id, int64_t after_rev, int64_t limit,
                   const std::function<void(const std::string& id, const std::string& doc)>& f);
// The documents changed after `after_rev`, in the order of their revisions
// (each fragment's latest is unique to it), with that revision: pages that
// miss nothing however the fragments change between them.
void each_document_by_rev(store::Conn& c, const std::string& user_id, int64_t after_rev, int64_t limit,
                          const std::function<void(const std::string& id, const std::string& doc, int64_t rev)>& f);
// Fragments still being organised after the one at (`after_ms`, `after_id`)
// in capture order, at most `limit` (all when negative).
void each_pending_document(store::Conn& c, const std::string& user_id, int64_t after_ms, const std::string& after_id,
                           int64_t limit,
                           const std::function<void(const std::string& id, const std::string& doc, int64_t ms)>& f);
std::vector<std::string> attachment_ids(store::Conn& c, const std::string& id);
// Attachment media ids of all the user's fragments, by fragment id.
std::map<std::string, std::vector<std::string>> attachments(store::Conn& c, const std::string& user_id);
// The whole texts of captures that were cut, by fragment id.
std::map<std::string, std::string> originals(store::Conn& c, const std::string& user_id);

struct Text {
  std::string content;
  std::string captured_at;
  int64_t captured_ms = 0;
  std::string source_app;
  std::string state;
  json derived;  // what the engine stored so far (an object)
};
std::optional<Text> text(store::Conn& c, const std::string& user_id, const std::string& id);
std::optional<std::string> content(store::Conn& c, const std::string& user_id, const std::string& id);
// The derived fields (an object); nothing when the user has no such fragment.
std::optional<json> derived(store::Conn& c, const std::string& user_id, const std::string& id);

// Replaces the derived fields and, when `state` is given, the state, and
// records the put: one write of the row.
void put_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& derived,
                 const std::string& state = {});

}  // namespace qlet::repo::fragments
