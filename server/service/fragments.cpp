#include "service/fragments.h"

#include <map>
#include <set>

#include "service/changes.h"
#include "service/media.h"

namespace qlet::service {
namespace {

constexpr const char* kColumns =
    "id, client_id, content, content_hash, media_type, captured_at, ingested_at, channel, source_app, "
    "is_truncated, original_length, state, derived";

json base_json(const store::Stmt& s) {
  json f = json::parse(s.text(12), nullptr, false);
  if (!f.is_object()) f = json::object();
  if (!f.contains("tags")) f["tags"] = json::array();
  if (!f.contains("entityRefs")) f["entityRefs"] = json::array();
  if (!f.contains("aiGenerated")) f["aiGenerated"] = false;
  if (!f.contains("processLocation")) f["processLocation"] = "cloud";
  f["id"] = s.text(0);
  if (!s.is_null(1)) f["clientId"] = s.text(1);
  f["content"] = s.text(2);
  f["contentHash"] = s.text(3);
  f["mediaType"] = s.text(4);
  f["capturedAt"] = s.text(5);
  f["ingestedAt"] = s.text(6);
  f["channel"] = s.text(7);
  if (!s.is_null(8)) f["sourceApp"] = s.text(8);
  f["isTruncated"] = s.integer(9) != 0;
  f["originalLength"] = s.integer(10);
  f["state"] = s.text(11);
  return f;
}

}  // namespace

bool is_core_field(const std::string& name) {
  static const std::set<std::string> core = {"id",        "clientId",    "content",    "contentHash",
                                             "mediaType", "capturedAt",  "ingestedAt", "channel",
                                             "sourceApp", "isTruncated", "originalLength", "attachments",
                                             "state"};
  return core.count(name) > 0;
}

void refresh_document(store::Conn& c, const std::string& fragment_id, const std::string& user_id, int64_t rev) {
  std::string doc;
  {
    auto s = c.query(std::string("SELECT ") + kColumns + " FROM fragments WHERE id = ?1 AND (?2 = '' OR user_id = ?2)",
                     fragment_id, user_id);
    if (!s.next()) return;
    doc = base_json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  if (rev > 0)
    c.run("UPDATE fragments SET doc = ?1, rev = ?2 WHERE id = ?3", doc, rev, fragment_id);
  else
    c.run("UPDATE fragments SET doc = ?1 WHERE id = ?2", doc, fragment_id);
}

std::map<std::string, std::vector<std::string>> Fragments::attachments(store::Conn& c,
                                                                       const std::string& user_id) const {
  std::map<std::string, std::vector<std::string>> out;
  auto a = c.query(
      "SELECT fm.fragment_id, fm.media_id FROM fragment_media fm JOIN fragments f ON f.id = fm.fragment_id "
      "WHERE f.user_id = ?1 ORDER BY fm.fragment_id, fm.position",
      user_id);
  while (a.next()) out[a.text(0)].push_back(a.text(1));
  return out;
}

json Fragments::attachment_list(const std::vector<std::string>& media_ids) const {
  json list = json::array();
  for (const auto& mid : media_ids) list.push_back({{"id", mid}, {"kind", "image"}, {"url", media_.url(mid)}});
  return list;
}

std::optional<json> Fragments::get(store::Conn& c, const std::string& user_id, const std::string& id) const {
  auto doc = c.text("SELECT doc FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
  if (!doc) return std::nullopt;
  json f = json::parse(*doc);
  std::vector<std::string> media_ids;
  auto a = c.query("SELECT media_id FROM fragment_media WHERE fragment_id = ?1 ORDER BY position", id);
  while (a.next()) media_ids.push_back(a.text(0));
  if (!media_ids.empty()) f["attachments"] = attachment_list(media_ids);
  return f;
}

std::string Fragments::list_text(store::Conn& c, const std::string& user_id, int64_t after_rev,
                                 int64_t limit) const {
  const auto media = attachments(c, user_id);
  std::string out = "[";
  // Without a revision the order index serves the whole list; a delta is small enough to sort.
  auto s = after_rev > 0 ? c.query(
                               "SELECT id, doc FROM fragments WHERE user_id = ?1 AND rev > ?2 "
                               "ORDER BY captured_ms DESC, id LIMIT ?3",
                               user_id, after_rev, limit)
                         : c.query(
                               "SELECT id, doc FROM fragments WHERE user_id = ?1 "
                               "ORDER BY captured_ms DESC, id LIMIT ?2",
                               user_id, limit);
  while (s.next()) {
    if (out.size() > 1) out += ',';
    std::string doc = s.text(1);
    if (auto it = media.find(s.text(0)); it != media.end()) {
      doc.pop_back();  // the closing brace
      doc += ",\"attachments\":" + attachment_list(it->second).dump() + "}";
    }
    out += doc;
  }
  out += ']';
  return out;
}

std::vector<json> Fragments::list(store::Conn& c, const std::string& user_id, int64_t after_rev,
                                  int64_t limit) const {
  std::vector<json> out;
  for (json& f : json::parse(list_text(c, user_id, after_rev, limit))) out.push_back(std::move(f));
  return out;
}

std::optional<Fragments::Text> Fragments::text(store::Conn& c, const std::string& user_id,
                                               const std::string& id) const {
  auto s = c.query(
      "SELECT content, captured_at, source_app, state, derived FROM fragments WHERE id = ?1 AND user_id = ?2", id,
      user_id);
  if (!s.next()) return std::nullopt;
  json derived = json::parse(s.text(4), nullptr, false);
  return Text{s.text(0), s.text(1), s.text(2), s.text(3), derived.is_object() ? derived : json::object()};
}

bool Fragments::set_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& fields,
                            const std::string& state) const {
  auto current = c.text("SELECT derived FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
  if (!current) return false;
  json derived = json::parse(*current, nullptr, false);
  if (!derived.is_object()) derived = json::object();
  for (auto& [k, v] : fields.items()) {
    if (is_core_field(k)) throw std::logic_error("derived fields may not set " + k);
    if (v.is_null()) derived.erase(k);
    else derived[k] = v;
  }
  if (state.empty())
    c.run("UPDATE fragments SET derived = ?1 WHERE id = ?2", derived.dump(), id);
  else
    c.run("UPDATE fragments SET derived = ?1, state = ?2 WHERE id = ?3", derived.dump(), state, id);
  record_put(c, user_id, id);
  return true;
}

}  // namespace qlet::service
