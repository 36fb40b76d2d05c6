#include "service/civil.h"

#include <cstdio>

namespace qlet::civil {

// Days since 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
long long days_from_civil(Date dt) {
  long long y = dt.y - (dt.m <= 2 ? 1 : 0);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long mp = (dt.m + 9) % 12;
  long long doy = (153 * mp + 2) / 5 + dt.d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civil_from_days(long long z) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Date{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

Date add_days(Date d, long long n) { return civil_from_days(days_from_civil(d) + n); }

int weekday(Date d) {
  long long z = days_from_civil(d);  // 1970-01-01 was a Thursday
  long long w = ((z % 7) + 7 + 3) % 7;
  return static_cast<int>(w) + 1;
}

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[(m - 1) % 12];
}

std::string iso(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.y, d.m, d.d);
  return buf;
}

namespace {

bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

bool read_date(std::string_view s, Date& d) {
  return s.size() >= 10 && digits(s, 0, 4, d.y) && s[4] == '-' && digits(s, 5, 2, d.m) && s[7] == '-' &&
         digits(s, 8, 2, d.d) && d.m >= 1 && d.m <= 12 && d.d >= 1 && d.d <= days_in_month(d.y, d.m);
}

long long epoch_of(const Time& t, int offset) {
  return days_from_civil(t.date) * 86400 + t.hour * 3600 + t.minute * 60 + t.second - offset * 60;
}

}  // namespace

std::optional<Date> parse_date(std::string_view ymd) {
  Date d;
  if (ymd.size() != 10 || !read_date(ymd, d)) return std::nullopt;
  return d;
}

std::optional<Time> parse_time(std::string_view s) {
  Time t;
  if (!read_date(s, t.date) || s.size() < 16 || s[10] != 'T' || !digits(s, 11, 2, t.hour) || s[13] != ':' ||
      !digits(s, 14, 2, t.minute) || t.hour > 23 || t.minute > 59)
    return std::nullopt;
  size_t i = 16;
  if (i < s.size() && s[i] == ':') {
    if (!digits(s, i + 1, 2, t.second) || t.second > 60) return std::nullopt;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      size_t j = i + 1;
      int n = 0;
      for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j, ++n)
        if (n < 3) t.millis = t.millis * 10 + (s[j] - '0');
      if (n == 0) return std::nullopt;
      for (; n < 3; ++n) t.millis *= 10;
      i = j;
    }
  }
  if (i == s.size()) return t;
  if (s[i] == 'Z' && i + 1 == s.size()) {
    t.offset_minutes = 0;
    return t;
  }
  int oh = 0, om = 0;
  if ((s[i] == '+' || s[i] == '-') && i + 6 == s.size() && digits(s, i + 1, 2, oh) && s[i + 3] == ':' &&
      digits(s, i + 4, 2, om) && oh <= 23 && om <= 59) {
    t.offset_minutes = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
    return t;
  }
  return std::nullopt;
}

std::optional<int64_t> parse_iso(std::string_view text) {
  auto t = parse_time(text);
  if (!t || !t->offset_minutes) return std::nullopt;
  return epoch_of(*t, *t->offset_minutes) * 1000 + t->millis;
}

std::optional<long long> epoch_seconds(std::string_view iso_time) {
  auto t = parse_time(iso_time);
  if (!t) return std::nullopt;
  return epoch_of(*t, t->offset_minutes.value_or(0));
}

std::optional<LocalMoment> local_moment(std::string_view iso_time, int fallback_offset_minutes) {
  auto t = parse_time(iso_time);
  if (!t) return std::nullopt;
  int offset = t->offset_minutes && *t->offset_minutes != 0 ? *t->offset_minutes : fallback_offset_minutes;
  long long local = epoch_of(*t, t->offset_minutes.value_or(offset)) + offset * 60;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  return LocalMoment{civil_from_days(days), static_cast<int>(secs / 3600), static_cast<int>(secs % 3600 / 60), offset};
}

std::string iso_utc(int64_t ms) {
  long long secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  int millis = static_cast<int>(ms - secs * 1000);
  long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  long long rest = secs - days * 86400;
  Date d = civil_from_days(days);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.y, d.m, d.d, static_cast<int>(rest / 3600),
                static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60), millis);
  return buf;
}

}  // namespace qlet::civil
