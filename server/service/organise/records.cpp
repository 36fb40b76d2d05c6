#include "service/organise/records.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "repositories/change_log.h"
#include "service/civil.h"

namespace qlet::organise {

namespace {

constexpr const char* kSelect =
    "SELECT i.fragment_id, f.content, i.captured_at, i.captured_ms, i.category, i.title, i.mood_v, i.mood_a, "
    "i.mood_hits FROM org_index i JOIN fragments f ON f.id = i.fragment_id WHERE i.user_id = ?1";
// The same columns from the index alone, content left empty.
constexpr const char* kSelectIndexed =
    "SELECT i.fragment_id, '', i.captured_at, i.captured_ms, i.category, i.title, i.mood_v, i.mood_a, "
    "i.mood_hits FROM org_index i WHERE i.user_id = ?1";

FragRow row(const store::Stmt& s) {
  FragRow r;
  r.id = s.text(0);
  r.content = s.text(1);
  r.captured_at = s.text(2);
  r.captured_ms = s.integer(3);
  r.category_ = s.text(4);
  r.title_ = s.text(5);
  if (!s.is_null(6)) r.mood_v = s.real(6);
  if (!s.is_null(7)) r.mood_a = s.real(7);
  r.mood_hits = static_cast<int>(s.integer(8));
  return r;
}

// A text field for a TEXT NOT NULL column ('' when it is missing or not text), a number for a REAL one.
std::string string_field(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<double> number_field(const json& o, const char* key) {
  if (!o.is_object()) return std::nullopt;
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

bool touches_index(const json& fields) {
  for (const char* k : {"category", "title", "tags", "mood"})
    if (fields.contains(k)) return true;
  return false;
}

}  // namespace

std::vector<FragRow> load_fragments(store::Conn& c, const std::string& user, int64_t from_ms, int64_t to_ms,
                                    Detail detail) {
  std::vector<FragRow> out;
  std::map<std::string, size_t> at;
  {
    const std::string select = detail == Detail::full ? kSelect : kSelectIndexed;
    auto s = c.query(select + " AND i.captured_ms >= ?2 AND i.captured_ms < ?3 ORDER BY i.captured_ms, i.fragment_id",
                     user, from_ms, to_ms);
    while (s.next()) {
      at[s.text(0)] = out.size();
      out.push_back(row(s));
    }
  }
  if (detail == Detail::indexed) return out;
  auto t = c.query(
      "SELECT fragment_id, tag FROM org_tags WHERE user_id = ?1 AND captured_ms >= ?2 AND captured_ms < ?3 "
      "ORDER BY position",
      user, from_ms, to_ms);
  while (t.next())
    if (auto it = at.find(t.text(0)); it != at.end()) out[it->second].tags.push_back(t.text(1));
  return out;
}

std::optional<FragRow> load_fragment(store::Conn& c, const std::string& user, const std::string& id) {
  std::optional<FragRow> r;
  {
    auto s = c.query(std::string(kSelect) + " AND i.fragment_id = ?2", user, id);
    if (!s.next()) return std::nullopt;
    r = row(s);
  }
  auto t = c.query("SELECT tag FROM org_tags WHERE fragment_id = ?1 ORDER BY position", id);
  while (t.next()) r->tags.push_back(t.text(0));
  return r;
}

bool store_derived(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                   const json& fields, const std::string& state) {
  const auto stored = f.set_derived(c, user, id, fields, state);
  if (!stored) return false;
  if (!touches_index(fields)) return true;
  // The values are bound from what was just stored: reading them back out of
  // the row's JSON took the writer as long as the put itself.
  const json& d = stored->derived;
  const bool organised = stored->state != "processing";
  const std::string category = string_field(d, "category");
  if (organised) {
    const json mood = d.value("mood", json::object());
    c.run("INSERT INTO org_index (fragment_id, user_id, category, captured_ms, captured_at, title, mood_v, mood_a, "
          "mood_hits) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
          "ON CONFLICT (fragment_id) DO UPDATE SET category = excluded.category, title = excluded.title, "
          "mood_v = excluded.mood_v, mood_a = excluded.mood_a, mood_hits = excluded.mood_hits",
          id, user, category, stored->captured_ms, stored->captured_at, string_field(d, "title"),
          number_field(mood, "v"), number_field(mood, "a"),
          static_cast<int64_t>(number_field(mood, "hits").value_or(0)));
  }
  c.run("DELETE FROM org_tags WHERE fragment_id = ?1", id);
  if (!organised || !d.contains("tags") || !d["tags"].is_array()) return true;
  const json& tags = d["tags"];
  for (size_t i = 0; i < tags.size(); ++i)
    if (tags[i].is_string())
      c.run("INSERT INTO org_tags (fragment_id, user_id, tag, position, category, captured_ms) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING",
            id, user, tags[i].get_ref<const std::string&>(), static_cast<int64_t>(i), category, stored->captured_ms);
  return true;
}

void touch_derived(store::Conn& c, const std::string& user) {
  for (const char* coll : {"topics", "folders", "entities", "digests", "insights"})
    repo::change_log::record_collection(c, user, coll);
}

std::string local_date(int64_t ms) {
  long long local = ms / 1000 + kUtcOffsetMinutes * 60;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  return civil::iso(civil::civil_from_days(days));
}

std::string week_key(int64_t ms) {
  double local_ms = static_cast<double>(ms) + kUtcOffsetMinutes * 60000.0;
  long long days = static_cast<long long>(std::floor(local_ms / 86400000.0));
  civil::Date d = civil::civil_from_days(days);
  long long jan1 = civil::days_from_civil(civil::Date{d.y, 1, 1});
  int w = civil::weekday(civil::Date{d.y, 1, 1}) % 7;  // Sunday 0 .. Saturday 6
  double elapsed = local_ms / 86400000.0 - static_cast<double>(jan1);
  int week = static_cast<int>(std::ceil((elapsed + w + 1) / 7));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-W%02d", d.y, week);
  return buf;
}

}  // namespace qlet::organise
