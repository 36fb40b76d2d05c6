// Calendar arithmetic on local civil dates, and reading the capture moment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlet::organise::civil {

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

// Reads YYYY-MM-DDTHH:MM[:SS[.fff]][Z|±HH:MM]; an explicit non-zero offset wins,
// otherwise the moment is shown at `fallback_offset_minutes`.
std::optional<LocalMoment> local_moment(std::string_view iso_time, int fallback_offset_minutes);
// Seconds since the epoch of an ISO time, or nullopt when it does not parse.
std::optional<long long> epoch_seconds(std::string_view iso_time);
// ISO 8601 in UTC with milliseconds, e.g. 2026-12-20T08:00:00.000Z.
std::string iso_utc(long long epoch_ms);

}  // namespace qlet::organise::civil
