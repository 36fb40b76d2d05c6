#include "sensitive_filter.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace qlet {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_alnum(char c) { return is_digit(c) || is_lower(c) || is_upper(c); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// Characters keys and tokens are written with; anything else (other ASCII
// punctuation, every non-ASCII byte) separates them.
bool is_token_char(char c) { return is_alnum(c) || c == '_' || c == '-' || c == '.' || c == '+' || c == '/' || c == '~'; }
bool is_base64_char(char c) { return is_alnum(c) || c == '_' || c == '-' || c == '+' || c == '/'; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !is_token_char(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && is_token_char(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Digit runs not touching other digits, as [begin, end) offsets.
std::vector<std::pair<size_t, size_t>> digit_runs(std::string_view text) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t i = 0;
  while (i < text.size()) {
    if (!is_digit(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    out.emplace_back(start, i);
  }
  return out;
}

// ---- bank card numbers ---------------------------------------------------

// 13 to 19 digits passing Luhn, written in one piece or in groups of 3 to 6
// digits joined by single spaces or dashes ("6222 0212 3456 7890 123").
bool has_card_number(std::string_view text) {
  const auto runs = digit_runs(text);
  for (size_t first = 0; first < runs.size(); ++first) {
    std::string digits(text.substr(runs[first].first, runs[first].second - runs[first].first));
    if (luhn_valid(digits)) return true;
    if (digits.size() < 3 || digits.size() > 6) continue;
    for (size_t next = first + 1; next < runs.size(); ++next) {
      const auto [begin, end] = runs[next];
      const size_t gap_at = runs[next - 1].second;
      const char gap = text[gap_at];
      if (begin != gap_at + 1 || (gap != ' ' && gap != '-')) break;
      const size_t length = end - begin;
      if (length < 1 || length > 6) break;
      digits += text.substr(begin, length);
      if (digits.size() > 19) break;
      if (luhn_valid(digits)) return true;
      if (length < 3) break;  // only the last group may be short
    }
  }
  return false;
}

// ---- resident ID numbers -------------------------------------------------

bool has_resident_id(std::string_view text) {
  for (const auto& [begin, end] : digit_runs(text)) {
    const size_t length = end - begin;
    if (length == 18 && resident_id_valid(text.substr(begin, 18))) return true;
    // 17 digits and a final X, not followed by more letters or digits.
    if (length == 17 && end < text.size() && (text[end] == 'X' || text[end] == 'x') &&
        (end + 1 == text.size() || !is_alnum(text[end + 1])) && resident_id_valid(text.substr(begin, 18))) {
      return true;
    }
  }
  return false;
}

// ---- one-time codes and passwords written out -----------------------------

// Words that announce a one-time code (the text is lower-cased first).
constexpr std::array<std::string_view, 16> kCodeWords = {
    "验证码", "校验码", "动态码", "动态密码", "确认码", "短信码", "安全码", "授权码",
    "verification code", "security code", "login code", "one-time", "otp", "passcode", "2fa", "auth code",
};

// Words that announce a password or PIN followed by its value.
constexpr std::array<std::string_view, 10> kPasswordWords = {
    "密码", "口令", "password", "passwd", "pwd", "passphrase", "pin", "pass", "secret", "支付密码",
};

bool word_edge(std::string_view text, size_t at) {
  return at >= text.size() || !(is_alnum(text[at]) || text[at] == '_');
}

// A 4 to 8 digit run near a code word: "您的验证码是 482913，5 分钟内有效".
bool has_announced_code(std::string_view lower) {
  for (std::string_view word : kCodeWords) {
    for (size_t at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1)) {
      const size_t from = at >= 30 ? at - 30 : 0;
      const size_t to = std::min(lower.size(), at + word.size() + 60);
      for (const auto& [begin, end] : digit_runs(lower.substr(from, to - from))) {
        const size_t length = end - begin;
        if (length < 4 || length > 8) continue;
        // A run cut by the window's edge is part of a longer number.
        if ((begin == 0 && from > 0 && is_digit(lower[from - 1])) ||
            (from + end == to && to < lower.size() && is_digit(lower[to]))) {
          continue;
        }
        return true;
      }
    }
  }
  return false;
}

// "密码：hunter2", "password = x", "PIN 是 1234": a password word, a
// separator, then a value on the same line.
bool has_announced_password(std::string_view lower) {
  for (std::string_view word : kPasswordWords) {
    for (size_t at = lower.find(word); at != std::string_view::npos; at = lower.find(word, at + 1)) {
      const bool ascii_word = is_lower(word.front());
      if (ascii_word && ((at > 0 && !word_edge(lower, at - 1)) || !word_edge(lower, at + word.size()))) continue;
      std::string_view rest = lower.substr(at + word.size());
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      bool separated = false;
      for (std::string_view sep : {":", "=", "：", "是", "为", "is "}) {
        if (rest.starts_with(sep)) {
          rest.remove_prefix(sep.size());
          separated = true;
          break;
        }
      }
      if (!separated) continue;
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      size_t value = 0;
      while (value < rest.size() && !is_space(rest[value]) && static_cast<unsigned char>(rest[value]) < 0x80 &&
             rest[value] != ',' && rest[value] != ';') {
        ++value;
      }
      if (value >= 4) return true;
    }
  }
  return false;
}

// A whole copy that is one 6 to 8 digit number, or two groups of three
// ("482913", "482 913", "482-913").
bool is_bare_code(std::string_view text) {
  std::string digits;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_digit(text[i])) {
      digits += text[i];
    } else if ((text[i] == ' ' || text[i] == '-') && i == 3 && text.size() == 7) {
      continue;
    } else {
      return false;
    }
  }
  return digits.size() >= 6 && digits.size() <= 8;
}

// "123e4567-e89b-12d3-a456-426614174000": an identifier, not a secret.
bool is_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

// One word of 8 to 64 printable ASCII characters mixing at least three of
// lower case, upper case, digits and symbols, that is not an address, a
// path or a file name.
bool is_bare_password(std::string_view text) {
  if (text.size() < 8 || text.size() > 64) return false;
  bool lower = false, upper = false, digit = false, symbol = false;
  for (char c : text) {
    if (c <= ' ' || c > '~') return false;
    lower |= is_lower(c);
    upper |= is_upper(c);
    digit |= is_digit(c);
    symbol |= !is_alnum(c);
  }
  if (lower + upper + digit + symbol < 3) return false;
  if (text.find("://") != std::string_view::npos || text.starts_with("www.")) return false;
  if (is_uuid(text)) return false;
  if (text.front() == '/' || text.starts_with("~/") || text.starts_with("./")) return false;
  const size_t at = text.find('@');
  if (at != std::string_view::npos && at > 0 && text.find('.', at) != std::string_view::npos) return false;
  // "Report_2026.pdf"
  const size_t dot = text.rfind('.');
  if (dot != std::string_view::npos && text.size() - dot - 1 >= 2 && text.size() - dot - 1 <= 4 &&
      std::all_of(text.begin() + static_cast<std::ptrdiff_t>(dot) + 1, text.end(), is_lower)) {
    return false;
  }
  return true;
}

// ---- keys and tokens -----------------------------------------------------

struct Prefix {
  std::string_view text;
  size_t min_rest;  // characters that must follow it
};

// Prefixes services put on their keys and tokens.
constexpr std::array<Prefix, 27> kKeyPrefixes = {{
    {"sk-", 20},      {"sk_live_", 16}, {"sk_test_", 16}, {"rk_live_", 16}, {"rk_test_", 16},
    {"pk_live_", 16}, {"ghp_", 30},     {"gho_", 30},     {"ghu_", 30},     {"ghs_", 30},
    {"ghr_", 30},     {"github_pat_", 30}, {"glpat-", 20}, {"xoxb-", 20},   {"xoxp-", 20},
    {"xoxa-", 20},    {"xoxs-", 20},    {"xapp-", 20},    {"AKIA", 16},     {"ASIA", 16},
    {"AIza", 30},     {"ya29.", 20},    {"hf_", 30},      {"npm_", 30},     {"pypi-", 30},
    {"shpat_", 30},   {"SG.", 40},
}};

bool has_key_prefix(std::string_view token) {
  for (const auto& p : kKeyPrefixes) {
    if (token.starts_with(p.text) && token.size() - p.text.size() >= p.min_rest) return true;
  }
  return false;
}

bool is_jwt(std::string_view token) {
  if (!token.starts_with("eyJ") || token.size() < 30) return false;
  size_t dots = 0;
  for (char c : token) {
    if (c == '.') ++dots;
    else if (!(is_alnum(c) || c == '_' || c == '-')) return false;
  }
  return dots == 2;
}

bool has_long_hex(std::string_view token) {
  size_t run = 0;
  bool letter = false, digit = false;
  for (size_t i = 0; i <= token.size(); ++i) {
    if (i < token.size() && is_hex(token[i])) {
      ++run;
      letter |= !is_digit(token[i]);
      digit |= is_digit(token[i]);
      continue;
    }
    if (run >= 32 && letter && digit) return true;
    run = 0;
    letter = digit = false;
  }
  return false;
}

// Random base64 flips between lower case, upper case and digits far more
// often than words and paths do.
bool is_long_base64(std::string_view token) {
  if (token.size() < 32 || !std::all_of(token.begin(), token.end(), is_base64_char)) return false;
  auto kind = [](char c) { return is_digit(c) ? 0 : is_lower(c) ? 1 : is_upper(c) ? 2 : 3; };
  bool seen[3] = {false, false, false};
  size_t pairs = 0, flips = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    const int k = kind(token[i]);
    if (k < 3) seen[k] = true;
    if (i == 0) continue;
    const int before = kind(token[i - 1]);
    if (k == 3 || before == 3) continue;
    ++pairs;
    if (k != before) ++flips;
  }
  return seen[0] && seen[1] && seen[2] && pairs > 0 && flips * 4 >= pairs;
}

bool has_key_or_token(std::string_view text, std::string_view lower) {
  if (lower.find("-----begin") != std::string_view::npos && lower.find("private key") != std::string_view::npos) {
    return true;
  }
  const auto words = tokens(text);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view token = words[i];
    if (has_key_prefix(token) || is_jwt(token) || has_long_hex(token) || is_long_base64(token)) return true;
    if (ascii_lower(token) == "bearer" && i + 1 < words.size() && words[i + 1].size() >= 20) return true;
  }
  return false;
}

}  // namespace

bool luhn_valid(std::string_view digits) {
  if (digits.size() < 13 || digits.size() > 19) return false;
  int sum = 0;
  bool twice = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (!is_digit(*it)) return false;
    int d = *it - '0';
    if (twice) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

bool resident_id_valid(std::string_view id) {
  if (id.size() != 18) return false;
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCheck[] = "10X98765432";
  int sum = 0;
  for (size_t i = 0; i < 17; ++i) {
    if (!is_digit(id[i])) return false;
    sum += (id[i] - '0') * kWeights[i];
  }
  const char last = id[17] == 'x' ? 'X' : id[17];
  if (last != kCheck[sum % 11]) return false;
  auto number = [&](size_t at, size_t n) { return std::stoi(std::string(id.substr(at, n))); };
  const int year = number(6, 4), month = number(10, 2), day = number(12, 2);
  return year >= 1900 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool looks_sensitive(std::string_view text) {
  const std::string_view whole = trim(text);
  if (whole.empty()) return false;
  const std::string lower = ascii_lower(whole);
  return is_bare_code(whole) || is_bare_password(whole) || has_card_number(whole) || has_resident_id(whole) ||
         has_announced_code(lower) || has_announced_password(lower) || has_key_or_token(whole, lower);
}

}  // namespace qlet
