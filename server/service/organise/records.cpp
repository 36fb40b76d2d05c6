#include "service/organise/records.h"

#include <cmath>
#include <cstdio>

#include "service/changes.h"
#include "service/organise/civil.h"

namespace qlet::organise {

namespace {

constexpr const char* kSelect =
    "SELECT id, content, captured_at, captured_ms, state, derived FROM fragments WHERE user_id = ?1";

FragRow row(const store::Stmt& s) {
  json d = json::parse(s.text(5), nullptr, false);
  return FragRow{s.text(0), s.text(1), s.text(2), s.integer(3), s.text(4), d.is_object() ? d : json::object()};
}

}  // namespace

std::vector<FragRow> loadFragments(store::Conn& c, const std::string& user, int64_t fromMs, int64_t toMs) {
  std::vector<FragRow> out;
  auto s = c.query(std::string(kSelect) + " AND captured_ms >= ?2 AND captured_ms < ?3 ORDER BY captured_ms, id",
                   user, fromMs, toMs);
  while (s.next()) out.push_back(row(s));
  return out;
}

std::optional<FragRow> loadFragment(store::Conn& c, const std::string& user, const std::string& id) {
  auto s = c.query(std::string(kSelect) + " AND id = ?2", user, id);
  if (!s.next()) return std::nullopt;
  return row(s);
}

void touchDerived(store::Conn& c, const std::string& user) {
  for (const char* coll : {"topics", "folders", "entities", "digests", "insights"})
    service::record_collection(c, user, coll);
}

std::string localDate(int64_t ms) {
  long long local = ms / 1000 + kUtcOffsetMinutes * 60;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  return civil::iso(civil::civilFromDays(days));
}

std::string weekKey(int64_t ms) {
  double localMs = static_cast<double>(ms) + kUtcOffsetMinutes * 60000.0;
  long long days = static_cast<long long>(std::floor(localMs / 86400000.0));
  civil::Date d = civil::civilFromDays(days);
  long long jan1 = civil::daysFromCivil(civil::Date{d.y, 1, 1});
  int w = civil::weekday(civil::Date{d.y, 1, 1}) % 7;  // Sunday 0 .. Saturday 6
  double elapsed = localMs / 86400000.0 - static_cast<double>(jan1);
  int week = static_cast<int>(std::ceil((elapsed + w + 1) / 7));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-W%02d", d.y, week);
  return buf;
}

}  // namespace qlet::organise
