#include "service/organise/civil.h"

#include <cstdio>

namespace qlet::organise::civil {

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

struct Parsed {
  Date date;
  int hour = 0, minute = 0, second = 0, millis = 0;
  std::optional<int> offset;  // minutes; nullopt when absent
};

std::optional<Parsed> parse(std::string_view s) {
  Parsed p;
  if (!digits(s, 0, 4, p.date.y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, p.date.m) || s[7] != '-' ||
      !digits(s, 8, 2, p.date.d))
    return std::nullopt;
  if (p.date.m < 1 || p.date.m > 12 || p.date.d < 1 || p.date.d > days_in_month(p.date.y, p.date.m))
    return std::nullopt;
  if (s.size() == 10) return p;
  if ((s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, p.hour) || s.size() < 16 || s[13] != ':' ||
      !digits(s, 14, 2, p.minute))
    return std::nullopt;
  size_t i = 16;
  if (i < s.size() && s[i] == ':') {
    if (!digits(s, i + 1, 2, p.second)) return std::nullopt;
    i += 3;
    if (i < s.size() && s[i] == '.') {
      size_t j = i + 1;
      int frac = 0, n = 0;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
        if (n < 3) frac = frac * 10 + (s[j] - '0'), ++n;
        ++j;
      }
      while (n < 3) frac *= 10, ++n;
      p.millis = frac;
      i = j;
    }
  }
  if (i == s.size()) return p;
  if (s[i] == 'Z' && i + 1 == s.size()) {
    p.offset = 0;
    return p;
  }
  if ((s[i] == '+' || s[i] == '-') && s.size() >= i + 6 && s[i + 3] == ':') {
    int oh = 0, om = 0;
    if (!digits(s, i + 1, 2, oh) || !digits(s, i + 4, 2, om)) return std::nullopt;
    p.offset = (s[i] == '-' ? -1 : 1) * (oh * 60 + om);
    return p;
  }
  return std::nullopt;
}

long long epoch_of(const Parsed& p, int offset) {
  return days_from_civil(p.date) * 86400 + p.hour * 3600 + p.minute * 60 + p.second - offset * 60;
}

}  // namespace

std::optional<Date> parse_date(std::string_view ymd) {
  if (ymd.size() != 10) return std::nullopt;
  auto p = parse(ymd);
  if (!p) return std::nullopt;
  return p->date;
}

std::optional<LocalMoment> local_moment(std::string_view iso_time, int fallback_offset_minutes) {
  auto p = parse(iso_time);
  if (!p) return std::nullopt;
  int offset = p->offset && *p->offset != 0 ? *p->offset : fallback_offset_minutes;
  long long local = epoch_of(*p, p->offset.value_or(offset)) + offset * 60;
  long long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  long long secs = local - days * 86400;
  return LocalMoment{civil_from_days(days), static_cast<int>(secs / 3600), static_cast<int>(secs % 3600 / 60), offset};
}

std::optional<long long> epoch_seconds(std::string_view iso_time) {
  auto p = parse(iso_time);
  if (!p) return std::nullopt;
  return epoch_of(*p, p->offset.value_or(0));
}

std::string iso_utc(long long ms) {
  long long secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  int millis = static_cast<int>(ms - secs * 1000);
  long long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  long long rest = secs - days * 86400;
  Date d = civil_from_days(days);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.y, d.m, d.d, static_cast<int>(rest / 3600),
                static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60), millis);
  return buf;
}

}  // namespace qlet::organise::civil
