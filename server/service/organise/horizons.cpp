#include "service/organise/horizons.h"

#include <algorithm>

#include "service/collections.h"
#include "service/organise/records.h"

namespace qlet::organise::horizons {

namespace {
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kOffsetMs = kUtcOffsetMinutes * 60'000LL;
}  // namespace

int64_t nextLocalDay(int64_t nowMs) {
  int64_t local = nowMs + kOffsetMs;
  int64_t day = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
  return (day + 1) * kDayMs - kOffsetMs;
}

int64_t nextCapture(store::Conn& c, const std::string& user, int64_t fromMs) {
  return c.integer("SELECT min(captured_ms) FROM org_index WHERE user_id = ?1 AND captured_ms >= ?2", user, fromMs)
      .value_or(service::kForever);
}

int64_t window(store::Conn& c, const std::string& user, int64_t nowMs, int64_t aheadMs) {
  // A capture at X joins once now + aheadMs passes X.
  int64_t next = nextCapture(c, user, nowMs + aheadMs);
  return std::min(nextLocalDay(nowMs), next == service::kForever ? next : next - aheadMs);
}

}  // namespace qlet::organise::horizons
