// Civil time for the whole service: calendar arithmetic on local dates, and
// the one reader and writer of ISO 8601 times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlet::civil {

inline constexpr int64_t kMinute = 60'000;
inline constexpr int64_t kDay = 24 * 60 * kMinute;
// The users' wall clock where they have not said otherwise: China Standard Time.
inline constexpr int kDefaultUtcOffsetMinutes = 480;

struct Date {
  int y = 1970, m = 1, d = 1;
  auto operator<=>(const Date&) const = default;
};

// A moment as the user's wall clock showed it.
struct LocalMoment {
  Date date;
  int hour = 0, minute = 0;
  int offset_minutes = 0;  // local minus UTC
};

long long days_from_civil(Date d);
Date civil_from_days(long long days);
Date add_days(Date d, long long n);
int weekday(Date d);  // Monday 1 .. Sunday 7
int days_in_month(int y, int m);
std::string iso(Date d);  // YYYY-MM-DD
std::optional<Date> parse_date(std::string_view ymd);

// YYYY-MM-DDTHH:MM[:SS[.f…]][Z|±HH:MM] as written: a real calendar day,
// hours 00–23, minutes 00–59, seconds 00–60 (a leap second), at least one
// fraction digit after a point (milliseconds kept), an offset within ±23:59,
// nothing after it.
struct Time {
  Date date;
  int hour = 0, minute = 0, second = 0, millis = 0;
  std::optional<int> offset_minutes;  // nothing when the text names no offset
};
std::optional<Time> parse_time(std::string_view text);

// Milliseconds since the epoch of a time that names its offset (Z or ±HH:MM),
// as the service accepts times from clients; nothing for anything else.
std::optional<int64_t> parse_iso(std::string_view text);
// Seconds since the epoch; a time without an offset is read as UTC.
std::optional<long long> epoch_seconds(std::string_view iso_time);
// The moment on the user's wall clock: an explicit non-zero offset wins,
// otherwise it is shown at `fallback_offset_minutes`.
std::optional<LocalMoment> local_moment(std::string_view iso_time, int fallback_offset_minutes);

// UTC with milliseconds, as the service stores and sends times: 2026-12-20T08:00:00.000Z
std::string iso_utc(int64_t epoch_ms);

}  // namespace qlet::civil
