// Date expressions → reminders, resolved against the capture's local date.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise::rules {

namespace {

using civil::Date;
using text::decode;
using text::encode;

// Present: "today" words, which name a reminder only together with a time of day.
enum class Certainty { Present, Low, Medium, High };

const char* label(Certainty c) { return c == Certainty::High ? "high" : c == Certainty::Medium ? "medium" : "low"; }

struct Found {
  Date date;
  Certainty certainty;
};

struct TimeOfDay {
  int hour, minute;
};

// Arabic digits or Chinese numerals up to 99 ("十一", "二十", "两").
std::optional<int> read_number(std::u32string_view s, size_t pos, size_t& end) {
  size_t i = pos;
  int v = 0;
  if (i < s.size() && text::is_digit(s[i])) {
    while (i < s.size() && text::is_digit(s[i]) && i - pos < 4) v = v * 10 + int(s[i++] - '0');
    end = i;
    return v;
  }
  constexpr std::u32string_view digits = U"零一二三四五六七八九";
  auto digit = [&](size_t k) -> int {
    if (k >= s.size()) return -1;
    if (s[k] == U'两') return 2;
    size_t d = digits.find(s[k]);
    return d == std::u32string_view::npos ? -1 : int(d);
  };
  int tens = 0;
  if (digit(i) >= 0 && i + 1 < s.size() && s[i + 1] == U'十') {
    tens = digit(i);
    i += 2;
  } else if (i < s.size() && s[i] == U'十') {
    tens = 1;
    ++i;
  }
  if (tens > 0) {
    int ones = digit(i);
    if (ones > 0) ++i;
    end = i;
    return tens * 10 + std::max(ones, 0);
  }
  int d = digit(i);
  if (d < 0) return std::nullopt;
  end = i + 1;
  return d;
}

bool at(std::u32string_view s, size_t pos, std::u32string_view word) {
  return pos + word.size() <= s.size() && s.substr(pos, word.size()) == word;
}

// 一 .. 日/天 → 1..7 (Monday first).
int weekday_char(char32_t c) {
  constexpr std::u32string_view days = U"一二三四五六日";
  size_t d = days.find(c);
  if (d != std::u32string_view::npos) return int(d) + 1;
  if (c == U'天') return 7;
  return 0;
}

Date monday_of(Date d) { return civil::add_days(d, 1 - civil::weekday(d)); }

Date next_weekday(Date today, int wd) { return civil::add_days(today, (wd - civil::weekday(today) + 7) % 7); }

std::optional<Found> chinese_date(std::u32string_view s, Date today) {
  struct Relative {
    std::u32string_view word;
    int days;
    Certainty certainty;
  };
  static constexpr Relative relatives[] = {
      {U"大后天", 3, Certainty::High}, {U"后天", 2, Certainty::High},   {U"明天", 1, Certainty::High},
      {U"明早", 1, Certainty::High},   {U"明晚", 1, Certainty::High},   {U"明儿", 1, Certainty::High},
      {U"今晚", 0, Certainty::Low},    {U"今夜", 0, Certainty::Low},    {U"今天", 0, Certainty::Present},
      {U"今早", 0, Certainty::Present}};
  // "今天说截止提前到周四": a today word names the date only when no other does.
  std::optional<Found> present;
  for (size_t i = 0; i < s.size(); ++i) {
    bool skip = false;
    for (const auto& r : relatives) {
      if (!at(s, i, r.word)) continue;
      if (r.certainty != Certainty::Present) return Found{civil::add_days(today, r.days), r.certainty};
      if (!present) present = Found{today, Certainty::Present};
      skip = true;
    }
    if (skip) continue;
    // Weeks: 下下周X, 下周X, 这周X/本周X, 周X, 周末; the 上周 forms name the past.
    for (std::u32string_view unit : {std::u32string_view(U"星期"), std::u32string_view(U"礼拜"), std::u32string_view(U"周")}) {
      if (!at(s, i, unit)) continue;
      size_t k = i + unit.size();
      int weeks = -1;  // -1: nearest occurrence
      if (i >= 2 && at(s, i - 2, U"下下")) weeks = 2;
      else if (i >= 1 && s[i - 1] == U'下') weeks = 1;
      else if (i >= 1 && (s[i - 1] == U'这' || s[i - 1] == U'本')) weeks = 0;
      else if (i >= 1 && s[i - 1] == U'上') break;
      int wd = k < s.size() ? weekday_char(s[k]) : 0;
      bool weekend = k < s.size() && s[k] == U'末';
      if (weekend) wd = 6;
      if (wd == 0) break;
      if (weeks < 0) return Found{next_weekday(today, wd), weekend ? Certainty::Low : Certainty::Medium};
      Date d = civil::add_days(monday_of(today), 7 * weeks + wd - 1);
      if (d < today) break;
      return Found{d, weekend ? Certainty::Medium : Certainty::High};
    }
    // N月M日/号, M号.
    size_t end = 0;
    if (auto n = read_number(s, i, end)) {
      if (i > 0 && (text::is_digit(s[i - 1]) || s[i - 1] == U'十')) continue;
      size_t e2 = 0;
      if (end < s.size() && s[end] == U'月' && *n >= 1 && *n <= 12) {
        if (auto m = read_number(s, end + 1, e2); m && e2 < s.size() && (s[e2] == U'日' || s[e2] == U'号')) {
          int day = *m;
          Date d{today.y, *n, std::min(day, civil::days_in_month(today.y, *n))};
          if (day < 1 || day > 31) continue;
          if (d < today) d = Date{today.y + 1, *n, std::min(day, civil::days_in_month(today.y + 1, *n))};
          return Found{d, Certainty::High};
        }
      }
      if (end < s.size() && (s[end] == U'号' || s[end] == U'日') && *n >= 1 && *n <= 31 &&
          !(i > 0 && s[i - 1] == U'月')) {
        Date d{today.y, today.m, std::min(*n, civil::days_in_month(today.y, today.m))};
        if (d < today) {
          int y = today.m == 12 ? today.y + 1 : today.y, m = today.m == 12 ? 1 : today.m + 1;
          d = Date{y, m, std::min(*n, civil::days_in_month(y, m))};
        }
        return Found{d, Certainty::Medium};
      }
      auto later = [&](size_t k) { return at(s, k, U"后") || at(s, k, U"之后") || at(s, k, U"以后"); };
      if (end < s.size() && s[end] == U'天' && later(end + 1)) return Found{civil::add_days(today, *n), Certainty::Medium};
      if (end < s.size() && s[end] == U'周' && later(end + 1)) return Found{civil::add_days(today, 7 * *n), Certainty::Medium};
      if (at(s, end, U"个星期") && later(end + 3)) return Found{civil::add_days(today, 7 * *n), Certainty::Medium};
    }
    if (at(s, i, U"月底")) return Found{Date{today.y, today.m, civil::days_in_month(today.y, today.m)}, Certainty::Medium};
    if (at(s, i, U"下个月") || at(s, i, U"下月")) {
      int y = today.m == 12 ? today.y + 1 : today.y, m = today.m == 12 ? 1 : today.m + 1;
      return Found{Date{y, m, 1}, Certainty::Low};
    }
    if (at(s, i, U"改天") || at(s, i, U"过几天") || at(s, i, U"回头"))
      return Found{civil::add_days(today, 3), Certainty::Low};
  }
  return present;
}

bool ends_with_day_part(std::u32string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  for (std::u32string_view w : {U"上午", U"下午", U"早上", U"晚上", U"中午", U"凌晨", U"傍晚", U"今晚", U"明晚", U"明早", U"夜里"})
    if (s.size() >= w.size() && s.substr(s.size() - w.size()) == w) return true;
  return false;
}

std::optional<TimeOfDay> chinese_time(std::u32string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    size_t end = 0;
    auto h = read_number(s, i, end);
    if (!h || (i > 0 && text::is_digit(s[i - 1]))) continue;
    // Chinese numerals only count right after a part of the day: "快一点" is no time.
    if (!text::is_digit(s[i]) && !ends_with_day_part(s.substr(0, i))) continue;
    int minute = 0;
    // "晚上 9 点": writers who mix in Latin text space out the digits.
    auto spaced = [&](size_t k) {
      while (k < s.size() && s[k] == ' ') ++k;
      return k;
    };
    if (end < s.size() && (s[end] == ':' || s[end] == U'：') && end + 1 < s.size() && text::is_digit(s[end + 1])) {
      size_t e2 = 0;
      auto m = read_number(s, end + 1, e2);
      if (!m || *m > 59 || *h > 23) continue;
      minute = *m;
    } else if (end = spaced(end); end < s.size() && s[end] == U'点') {
      if (*h > 24) continue;
      size_t e2 = 0;
      if (at(s, end + 1, U"半")) minute = 30;
      else if (auto m = read_number(s, end + 1, e2); m && *m < 60) minute = *m;
    } else {
      continue;
    }
    int hour = *h;
    std::u32string_view before = s.substr(0, i);
    auto said = [&](std::u32string_view w) { return before.find(w) != std::u32string_view::npos; };
    bool pm = said(U"下午") || said(U"傍晚") || said(U"晚上") || said(U"今晚") || said(U"明晚") || said(U"夜里");
    if ((pm && hour < 12) || (said(U"中午") && hour <= 2)) hour += 12;
    return TimeOfDay{hour % 24, minute};
  }
  return std::nullopt;
}

int month_number(std::string_view w) {
  static constexpr std::string_view names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  if (w.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (w.substr(0, 3) == names[m]) return m + 1;
  return 0;
}

int weekday_number(std::string_view w) {
  static constexpr std::string_view names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
  for (int d = 0; d < 7; ++d)
    if (w == names[d] || (w.size() == 3 && names[d].substr(0, 3) == w)) return d + 1;
  return 0;
}

std::vector<std::string> latin_words(const std::string& lowered) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : lowered) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ':') cur.push_back(c);
    else if (!cur.empty()) out.push_back(std::move(cur)), cur.clear();
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

int day_number(const std::string& w) {
  size_t n = 0;
  int v = 0;
  while (n < w.size() && std::isdigit(static_cast<unsigned char>(w[n])) && n < 2) v = v * 10 + (w[n++] - '0');
  std::string rest = w.substr(n);
  if (n == 0 || (rest != "" && rest != "st" && rest != "nd" && rest != "rd" && rest != "th")) return 0;
  return v >= 1 && v <= 31 ? v : 0;
}

// "two" → 2, "a" → 1, digits as they are; 0 for anything else.
int count_word(const std::string& w) {
  static constexpr std::string_view names[] = {"a", "one", "two", "three", "four", "five", "six", "seven", "eight",
                                               "nine", "ten", "eleven", "twelve"};
  for (int n = 0; n < 13; ++n)
    if (w == names[n]) return n == 0 ? 1 : n;
  return w == "an" ? 1 : day_number(w);
}

bool ordinal(const std::string& w) {
  size_t n = 0;
  while (n < w.size() && std::isdigit(static_cast<unsigned char>(w[n]))) ++n;
  return n > 0 && n < w.size() && day_number(w) > 0;
}

Date next_month_first(Date today) {
  return today.m == 12 ? Date{today.y + 1, 1, 1} : Date{today.y, today.m + 1, 1};
}

// A day of a given month, this year or, when it has passed, the next.
Date upcoming(Date today, int month, int day) {
  Date d{today.y, month, std::min(day, civil::days_in_month(today.y, month))};
  if (d < today) d = Date{today.y + 1, month, std::min(day, civil::days_in_month(today.y + 1, month))};
  return d;
}

std::optional<Found> english_date(const std::vector<std::string>& w, Date today) {
  std::optional<Found> present;
  auto word = [&](size_t k) -> const std::string& {
    static const std::string none;
    return k < w.size() ? w[k] : none;
  };
  for (size_t i = 0; i < w.size(); ++i) {
    // "the 20th", "on the 2nd of January", "before the 25th".
    if (ordinal(w[i]) && i > 0 &&
        (word(i - 1) == "the" || word(i - 1) == "on" || word(i - 1) == "by" || word(i - 1) == "before")) {
      int day = day_number(w[i]);
      size_t k = word(i + 1) == "of" ? i + 2 : i + 1;
      // "the 3rd time", "the 5th floor": an ordinal before a noun counts, it dates nothing.
      static const std::vector<std::string> counted = {"time", "times", "floor", "place", "try", "attempt", "round",
                                                       "row", "grade", "edition", "century", "street", "avenue", "lap",
                                                       "level", "chapter", "episode", "season", "step", "page", "line",
                                                       "one", "year", "anniversary", "birthday", "percentile"};
      if (std::find(counted.begin(), counted.end(), word(i + 1)) != counted.end()) continue;
      if (int m = word(k).size() >= 3 && std::isalpha(static_cast<unsigned char>(word(k)[0])) ? month_number(word(k)) : 0)
        return Found{upcoming(today, m, day), Certainty::High};
      Date d{today.y, today.m, std::min(day, civil::days_in_month(today.y, today.m))};
      if (d < today) {
        Date n = next_month_first(today);
        d = Date{n.y, n.m, std::min(day, civil::days_in_month(n.y, n.m))};
      }
      return Found{d, Certainty::Medium};
    }
    if (w[i] == "weekend" && word(i - 1) != "last") {
      if (word(i - 1) == "next") return Found{civil::add_days(monday_of(today), 7 + 5), Certainty::Medium};
      return Found{next_weekday(today, 6), Certainty::Medium};
    }
    if (w[i] == "end" && word(i + 1) == "of" &&
        (word(i + 2) == "month" || (word(i + 3) == "month" && (word(i + 2) == "the" || word(i + 2) == "this"))))
      return Found{Date{today.y, today.m, civil::days_in_month(today.y, today.m)}, Certainty::Medium};
    if (w[i] == "in" && (word(i + 2) == "weeks" || word(i + 2) == "week")) {
      if (int n = count_word(word(i + 1))) return Found{civil::add_days(today, 7 * n), Certainty::Medium};
    }
    if (w[i] == "tomorrow") {
      bool after = i >= 2 && w[i - 1] == "after" && w[i - 2] == "day";
      return Found{civil::add_days(today, after ? 2 : 1), Certainty::High};
    }
    if (w[i] == "tonight") return Found{today, Certainty::Low};
    if (w[i] == "today") {
      if (!present) present = Found{today, Certainty::Present};
      continue;
    }
    if (int wd = weekday_number(w[i])) {
      if (i > 0 && w[i - 1] == "last") continue;
      if (i > 0 && w[i - 1] == "next") return Found{civil::add_days(monday_of(today), 7 + wd - 1), Certainty::High};
      if (i > 0 && w[i - 1] == "this") {
        Date d = civil::add_days(monday_of(today), wd - 1);
        if (d >= today) return Found{d, Certainty::High};
        continue;
      }
      return Found{next_weekday(today, wd), Certainty::Medium};
    }
    if (w[i] == "in" && i + 2 < w.size() && (w[i + 2] == "days" || w[i + 2] == "day")) {
      int n = count_word(w[i + 1]);
      if (n > 0) return Found{civil::add_days(today, n), Certainty::Medium};
    }
    int m = w[i].size() <= 9 ? month_number(w[i]) : 0;
    if (m && std::isalpha(static_cast<unsigned char>(w[i][0]))) {
      int day = i + 1 < w.size() ? day_number(w[i + 1]) : 0;
      if (!day && i > 0) day = day_number(w[i - 1]);
      if (!day) continue;
      return Found{upcoming(today, m, day), Certainty::High};
    }
    if (w[i] == "next" && i + 1 < w.size() && w[i + 1] == "month") {
      int y = today.m == 12 ? today.y + 1 : today.y, mo = today.m == 12 ? 1 : today.m + 1;
      return Found{Date{y, mo, 1}, Certainty::Low};
    }
    if (w[i] == "someday" || w[i] == "sometime" || w[i] == "later") return Found{civil::add_days(today, 3), Certainty::Low};
  }
  return present;
}

bool evening(const std::vector<std::string>& w) {
  static const std::vector<std::string> words = {"dinner", "supper", "tonight", "evening", "night", "drinks", "party",
                                                 "movie", "concert", "bar"};
  return std::any_of(w.begin(), w.end(), [](const std::string& x) {
    return std::find(words.begin(), words.end(), x) != words.end();
  });
}

std::optional<TimeOfDay> english_time(const std::vector<std::string>& w) {
  for (size_t i = 0; i < w.size(); ++i) {
    const std::string& t = w[i];
    size_t n = 0;
    int h = 0, m = 0;
    while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n])) && n < 2) h = h * 10 + (t[n++] - '0');
    if (n == 0) continue;
    std::string rest = t.substr(n);
    if (!rest.empty() && rest[0] == ':') {
      if (rest.size() < 3 || !std::isdigit(static_cast<unsigned char>(rest[1])) ||
          !std::isdigit(static_cast<unsigned char>(rest[2])))
        continue;
      m = (rest[1] - '0') * 10 + (rest[2] - '0');
      rest = rest.substr(3);
    }
    if (rest.empty() && i + 1 < w.size() && (w[i + 1] == "pm" || w[i + 1] == "am")) rest = w[i + 1];
    bool clock = t.find(':') != std::string::npos;
    if (rest == "pm" && h < 12) h += 12;
    else if (rest == "am" && h == 12) h = 0;
    else if (!rest.empty() && rest != "am" && rest != "pm") continue;
    if (rest.empty() && !clock && !(i > 0 && w[i - 1] == "at")) continue;
    if (h > 23 || m > 59) continue;
    // Without am or pm, "at 3" is the afternoon and "dinner at 7" the evening.
    if (rest.empty() && h >= 1 && h < 12 && (h <= 6 || evening(w))) h += 12;
    return TimeOfDay{h, m};
  }
  return std::nullopt;
}

std::vector<std::u32string> sentences(const std::u32string& s) {
  std::vector<std::u32string> out;
  std::u32string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // A full stop ends an English sentence only before a space or the end.
    bool stop = text::is_sentence_end(c) || (c == '.' && (i + 1 == s.size() || text::is_space(s[i + 1])));
    if (stop) {
      if (!text::trim(cur).empty()) out.push_back(text::trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!text::trim(cur).empty()) out.push_back(text::trim(cur));
  return out;
}

std::string hhmm(TimeOfDay t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

}  // namespace

std::vector<Reminder> reminders(const std::string& input, const civil::LocalMoment& now) {
  std::vector<Reminder> out;
  for (const auto& sentence : sentences(decode(input))) {
    std::string utf8 = encode(sentence);
    auto latin = latin_words(text::lower(utf8));
    std::optional<Found> date = chinese_date(sentence, now.date);
    if (!date || date->certainty == Certainty::Present)
      if (auto english = english_date(latin, now.date); english && (!date || english->certainty != Certainty::Present))
        date = english;
    std::optional<TimeOfDay> time = chinese_time(sentence);
    if (!time) time = english_time(latin);
    if (!date && !time) continue;
    if (!date) {
      // A bare time of day means the next time the clock shows it.
      bool later = time->hour * 60 + time->minute > now.hour * 60 + now.minute;
      date = Found{later ? now.date : civil::add_days(now.date, 1), Certainty::Medium};
    } else if (time && date->certainty != Certainty::High) {
      date->certainty = Certainty::High;
    } else if (date->certainty == Certainty::Present) {
      continue;  // "今天好累" describes today; it asks for nothing
    }
    if (date->date == now.date && time && time->hour * 60 + time->minute <= now.hour * 60 + now.minute) continue;
    Reminder r{civil::iso(date->date), time ? hhmm(*time) : "", label(date->certainty), text::clip(plain_line(utf8), 40)};
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace qlet::organise::rules
