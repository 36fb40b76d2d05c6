#include "service/organise/horizons.h"

#include <algorithm>

#include "service/collections.h"
#include "service/organise/records.h"

namespace qlet::organise::horizons {

namespace {
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kOffsetMs = kUtcOffsetMinutes * 60'000LL;
}  // namespace

int64_t next_local_day(int64_t now_ms) {
  int64_t local = now_ms + kOffsetMs;
  int64_t day = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
  return (day + 1) * kDayMs - kOffsetMs;
}

int64_t next_capture(store::Conn& c, const std::string& user, int64_t from_ms) {
  return c.integer("SELECT min(captured_ms) FROM org_index WHERE user_id = ?1 AND captured_ms >= ?2", user, from_ms)
      .value_or(service::kForever);
}

int64_t window(store::Conn& c, const std::string& user, int64_t now_ms, int64_t ahead_ms) {
  // A capture at X joins once now + ahead_ms passes X.
  int64_t next = next_capture(c, user, now_ms + ahead_ms);
  return std::min(next_local_day(now_ms), next == service::kForever ? next : next - ahead_ms);
}

}  // namespace qlet::organise::horizons
