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
  int offsetMinutes = 0;  // local minus UTC
};

long long daysFromCivil(Date d);
Date civilFromDays(long long days);
Date addDays(Date d, long long n);
int weekday(Date d);  // Monday 1 .. Sunday 7
int daysInMonth(int y, int m);
std::string iso(Date d);  // YYYY-MM-DD
std::optional<Date> parseDate(std::string_view ymd);

// Reads YYYY-MM-DDTHH:MM[:SS[.fff]][Z|±HH:MM]; an explicit non-zero offset wins,
// otherwise the moment is shown at `fallbackOffsetMinutes`.
std::optional<LocalMoment> localMoment(std::string_view isoTime, int fallbackOffsetMinutes);
// Seconds since the epoch of an ISO time, or nullopt when it does not parse.
std::optional<long long> epochSeconds(std::string_view isoTime);
// ISO 8601 in UTC with milliseconds, e.g. 2026-12-20T08:00:00.000Z.
std::string isoUtc(long long epochMs);

}  // namespace qlet::organise::civil
