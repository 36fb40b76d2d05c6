#include "repositories/fragments.h"

#include <limits>
#include <set>

#include "repositories/change_log.h"

namespace qlet::repo::fragments {
namespace {

constexpr const char* kColumns =
    "id, client_id, content, content_hash, media_type, captured_at, ingested_at, channel, source_app, "
    "is_truncated, original_length, state, derived";

// The document of the row `s` holds, with its derived fields and state as given.
json base_json(const store::Stmt& s, const std::string& derived, const std::string& state) {
  json f = json::parse(derived, nullptr, false);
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
  f["state"] = state;
  return f;
}

json base_json(const store::Stmt& s) { return base_json(s, s.text(12), s.text(11)); }

// Rebuilds the stored document from the columns, and sets the revision when `rev` > 0.
// An empty `user_id` skips the ownership check.
void save_document(store::Conn& c, const std::string& id, const std::string& user_id, int64_t rev) {
  std::string doc;
  {
    auto s = c.query(std::string("SELECT ") + kColumns + " FROM fragments WHERE id = ?1 AND (?2 = '' OR user_id = ?2)",
                     id, user_id);
    if (!s.next()) return;
    doc = base_json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  if (rev > 0)
    c.run("UPDATE fragments SET doc = ?1, rev = ?2 WHERE id = ?3", doc, rev, id);
  else
    c.run("UPDATE fragments SET doc = ?1 WHERE id = ?2", doc, id);
}

std::vector<std::string> column(store::Stmt s) {
  std::vector<std::string> out;
  while (s.next()) out.push_back(s.text(0));
  return out;
}

}  // namespace

bool is_core_field(const std::string& name) {
  static const std::set<std::string> core = {"id",        "clientId",    "content",    "contentHash",
                                             "mediaType", "capturedAt",  "ingestedAt", "channel",
                                             "sourceApp", "isTruncated", "originalLength", "attachments",
                                             "state"};
  return core.count(name) > 0;
}

void insert(store::Conn& c, const NewFragment& f) {
  c.run(
      "INSERT INTO fragments(id, user_id, client_id, content, content_hash, media_type, captured_at, captured_ms, "
      "ingested_at, channel, source_app, is_truncated, original_length, original, state, rev) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'processing', 0)",
      f.id, f.user_id, f.client_id, f.content, f.content_hash, f.media_type, f.captured_at, f.captured_ms,
      f.ingested_at, f.channel, f.source_app, f.is_truncated, f.original_length, f.original);
  for (size_t i = 0; i < f.media_ids.size(); ++i)
    c.run("INSERT INTO fragment_media(fragment_id, position, media_id) VALUES(?1, ?2, ?3)", f.id,
          static_cast<int64_t>(i), f.media_ids[i]);
}

void record_put(store::Conn& c, const std::string& user_id, const std::string& id) {
  save_document(c, id, user_id, change_log::next_rev(c, user_id));
}

void refresh_document(store::Conn& c, const std::string& id) { save_document(c, id, {}, 0); }

std::vector<std::string> ids_without_document(store::Conn& c) {
  return column(c.query("SELECT id FROM fragments WHERE doc IS NULL"));
}

std::optional<std::vector<std::string>> remove(store::Conn& c, const std::string& user_id, const std::string& id,
                                               int64_t now_ms) {
  if (!exists(c, user_id, id)) return std::nullopt;
  c.run("INSERT INTO deleted_captures (user_id, client_id, deleted_ms) "
        "SELECT user_id, client_id, ?2 FROM fragments WHERE id = ?1 AND client_id IS NOT NULL ON CONFLICT DO NOTHING",
        id, now_ms);
  auto media_ids = column(c.query("SELECT media_id FROM fragment_media WHERE fragment_id = ?1", id));
  c.run("DELETE FROM fragments WHERE id = ?1", id);
  return media_ids;
}

std::optional<std::string> id_by_client(store::Conn& c, const std::string& user_id, const std::string& client_id) {
  return c.text("SELECT id FROM fragments WHERE user_id = ?1 AND client_id = ?2", user_id, client_id);
}

bool client_deleted(store::Conn& c, const std::string& user_id, const std::string& client_id) {
  return c.integer("SELECT 1 FROM deleted_captures WHERE user_id = ?1 AND client_id = ?2", user_id, client_id)
      .has_value();
}

std::optional<std::string> state(store::Conn& c, const std::string& user_id, const std::string& id) {
  return c.text("SELECT state FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
}

void set_state(store::Conn& c, const std::string& id, const std::string& state) {
  c.run("UPDATE fragments SET state = ?1 WHERE id = ?2", state, id);
}

bool exists(store::Conn& c, const std::string& user_id, const std::string& id) {
  return c.integer("SELECT 1 FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id).has_value();
}

int64_t count(store::Conn& c, const std::string& user_id) {
  return *c.integer("SELECT COUNT(*) FROM fragments WHERE user_id = ?1", user_id);
}

std::optional<std::string> document(store::Conn& c, const std::string& user_id, const std::string& id) {
  return c.text("SELECT doc FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
}

void each_document(store::Conn& c, const std::string& user_id, int64_t after_rev, int64_t limit,
                   const std::function<void(const std::string& id, const std::string& doc)>& f) {
  // No limit reads as "all" (SQLite's LIMIT -1, which PostgreSQL refuses).
  if (limit < 0) limit = std::numeric_limits<int64_t>::max();
  // Without a revision the order index serves the whole list; a delta is small enough to sort.
  auto s = after_rev > 0 ? c.query(
                               "SELECT id, doc FROM fragments WHERE user_id = ?1 AND rev > ?2 "
                               "ORDER BY captured_ms DESC, id LIMIT ?3",
                               user_id, after_rev, limit)
                         : c.query(
                               "SELECT id, doc FROM fragments WHERE user_id = ?1 "
                               "ORDER BY captured_ms DESC, id LIMIT ?2",
                               user_id, limit);
  while (s.next()) f(s.text(0), s.text(1));
}

void each_document_by_rev(store::Conn& c, const std::string& user_id, int64_t after_rev, int64_t limit,
                          const std::function<void(const std::string& id, const std::string& doc, int64_t rev)>& f) {
  auto s = c.query("SELECT id, doc, rev FROM fragments WHERE user_id = ?1 AND rev > ?2 ORDER BY rev LIMIT ?3", user_id,
                   after_rev, limit);
  while (s.next()) f(s.text(0), s.text(1), s.integer(2));
}

void each_pending_document(store::Conn& c, const std::string& user_id, int64_t after_ms, const std::string& after_id,
                           int64_t limit,
                           const std::function<void(const std::string& id, const std::string& doc, int64_t ms)>& f) {
  if (limit < 0) limit = std::numeric_limits<int64_t>::max();
  auto s = c.query(
      "SELECT id, doc, captured_ms FROM fragments WHERE user_id = ?1 AND state = 'processing' "
      "AND (captured_ms > ?2 OR (captured_ms = ?2 AND id > ?3)) ORDER BY captured_ms, id LIMIT ?4",
      user_id, after_ms, after_id, limit);
  while (s.next()) f(s.text(0), s.text(1), s.integer(2));
}

std::vector<std::string> attachment_ids(store::Conn& c, const std::string& id) {
  return column(c.query("SELECT media_id FROM fragment_media WHERE fragment_id = ?1 ORDER BY position", id));
}

std::map<std::string, std::vector<std::string>> attachments(store::Conn& c, const std::string& user_id) {
  std::map<std::string, std::vector<std::string>> out;
  auto s = c.query(
      "SELECT fm.fragment_id, fm.media_id FROM fragment_media fm JOIN fragments f ON f.id = fm.fragment_id "
      "WHERE f.user_id = ?1 ORDER BY fm.fragment_id, fm.position",
      user_id);
  while (s.next()) out[s.text(0)].push_back(s.text(1));
  return out;
}

std::map<std::string, std::string> originals(store::Conn& c, const std::string& user_id) {
  std::map<std::string, std::string> out;
  auto s = c.query("SELECT id, original FROM fragments WHERE user_id = ?1 AND original IS NOT NULL", user_id);
  while (s.next()) out[s.text(0)] = s.text(1);
  return out;
}

std::optional<Text> text(store::Conn& c, const std::string& user_id, const std::string& id) {
  auto s = c.query(
      "SELECT content, captured_at, captured_ms, source_app, state, derived FROM fragments "
      "WHERE id = ?1 AND user_id = ?2",
      id, user_id);
  if (!s.next()) return std::nullopt;
  json derived = json::parse(s.text(5), nullptr, false);
  return Text{s.text(0), s.text(1), s.integer(2), s.text(3), s.text(4), derived.is_object() ? derived : json::object()};
}

std::optional<std::string> content(store::Conn& c, const std::string& user_id, const std::string& id) {
  return c.text("SELECT content FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
}

std::optional<json> derived(store::Conn& c, const std::string& user_id, const std::string& id) {
  auto text = c.text("SELECT derived FROM fragments WHERE id = ?1 AND user_id = ?2", id, user_id);
  if (!text) return std::nullopt;
  json derived = json::parse(*text, nullptr, false);
  return derived.is_object() ? derived : json::object();
}

void put_derived(store::Conn& c, const std::string& user_id, const std::string& id, const json& derived,
                 const std::string& state) {
  const int64_t rev = change_log::next_rev(c, user_id);
  const std::string text = derived.dump();
  std::string doc, now_state;
  {
    auto s = c.query(std::string("SELECT ") + kColumns + " FROM fragments WHERE id = ?1 AND user_id = ?2", id,
                     user_id);
    if (!s.next()) return;
    now_state = state.empty() ? s.text(11) : state;
    doc = base_json(s, text, now_state).dump(-1, ' ', false, json::error_handler_t::replace);
  }
  c.run("UPDATE fragments SET derived = ?1, state = ?2, doc = ?3, rev = ?4 WHERE id = ?5", text, now_state, doc, rev,
        id);
}

}  // namespace qlet::repo::fragments
