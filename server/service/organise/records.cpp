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
  if (!f.set_derived(c, user, id, fields, state)) return false;
  if (!touches_index(fields)) return true;
  c.run("INSERT INTO org_index (fragment_id, user_id, category, captured_ms, captured_at, title, mood_v, mood_a, "
        "mood_hits) SELECT id, user_id, coalesce(json_extract(derived, '$.category'), ''), captured_ms, captured_at, "
        "coalesce(json_extract(derived, '$.title'), ''), CAST(json_extract(derived, '$.mood.v') AS DOUBLE PRECISION), "
        "CAST(json_extract(derived, '$.mood.a') AS DOUBLE PRECISION), "
        "coalesce(CAST(json_extract(derived, '$.mood.hits') AS BIGINT), 0) FROM fragments "
        "WHERE id = ?1 AND state != 'processing' "
        "ON CONFLICT (fragment_id) DO UPDATE SET category = excluded.category, title = excluded.title, "
        "mood_v = excluded.mood_v, mood_a = excluded.mood_a, mood_hits = excluded.mood_hits",
        id);
  c.run("DELETE FROM org_tags WHERE fragment_id = ?1", id);
  c.run("INSERT INTO org_tags (fragment_id, user_id, tag, position, category, captured_ms) "
        "SELECT f.id, f.user_id, j.value, j.key, coalesce(json_extract(f.derived, '$.category'), ''), f.captured_ms "
        "FROM fragments f, json_each(f.derived, '$.tags') j WHERE f.id = ?1 AND f.state != 'processing' "
        "AND j.type = 'text' ON CONFLICT DO NOTHING",
        id);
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
