// Tidied text in the stored notation ("## " headings, "**" bold, "- " and
// "1. " lists), and the title and summary drawn from it.
#include <algorithm>
#include <optional>

#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise::rules {

namespace {

using text::decode;
using text::encode;

std::vector<std::u32string> lines(const std::string& input) {
  std::vector<std::u32string> out;
  std::u32string cur;
  for (char32_t c : decode(input)) {
    if (c == '\r') continue;
    if (c == '\n') {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c == '\t' ? ' ' : c);
    }
  }
  out.push_back(std::move(cur));
  return out;
}

std::u32string encode_number(int n) {
  std::u32string out;
  for (char c : std::to_string(n)) out.push_back(char32_t(c));
  return out + U". ";
}

bool starts_with(const std::u32string& s, std::u32string_view p) { return s.size() >= p.size() && s.compare(0, p.size(), p) == 0; }

bool is_heading(const std::u32string& s) {
  size_t n = 0;
  while (n < s.size() && s[n] == '#') ++n;
  return n >= 1 && n <= 6 && n < s.size() && s[n] == ' ';
}

// "- x" for the bullet marks people type or paste.
std::optional<std::u32string> bullet(const std::u32string& s) {
  for (std::u32string_view mark : {U"- ", U"* ", U"+ ", U"· ", U"• ", U"● ", U"・", U"·", U"•", U"●", U"▪", U"◦"}) {
    if (starts_with(s, mark)) {
      std::u32string rest = text::trim(std::u32string_view(s).substr(mark.size()));
      if (!rest.empty()) return U"- " + rest;
    }
  }
  return std::nullopt;
}

// "1. x" for 1、 1) 1） (1) （1） ① and "1.x".
std::optional<std::u32string> numbered(const std::u32string& s) {
  constexpr std::u32string_view circled = U"①②③④⑤⑥⑦⑧⑨⑩";
  if (!s.empty() && circled.find(s[0]) != std::u32string_view::npos) {
    std::u32string rest = text::trim(std::u32string_view(s).substr(1));
    if (!rest.empty()) return encode_number(int(circled.find(s[0])) + 1) + rest;
  }
  size_t i = 0;
  bool paren = !s.empty() && (s[0] == '(' || s[0] == U'（');
  if (paren) ++i;
  size_t d = i;
  while (i < s.size() && text::is_digit(s[i]) && i - d < 2) ++i;
  if (i == d || i >= s.size()) return std::nullopt;
  char32_t mark = s[i];
  bool ok = paren ? (mark == ')' || mark == U'）') : (mark == '.' || mark == U'、' || mark == ')' || mark == U'）' || mark == U'．');
  if (!ok) return std::nullopt;
  // "3.5" is a number, not a list item.
  if (mark == '.' && i + 1 < s.size() && text::is_digit(s[i + 1])) return std::nullopt;
  std::u32string rest = text::trim(std::u32string_view(s).substr(i + 1));
  if (rest.empty()) return std::nullopt;
  int n = 0;
  for (size_t k = d; k < i; ++k) n = n * 10 + int(s[k] - '0');
  return encode_number(n) + rest;
}

bool ends_sentence(const std::u32string& s) {
  if (s.empty()) return false;
  char32_t c = s.back();
  return text::is_sentence_end(c) || c == U'，' || c == ',' || c == '.' || c == U'、' || c == U'…';
}

std::u32string collapse_spaces(const std::u32string& s) {
  std::u32string out;
  for (char32_t c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c == 0x3000 || c == 0xA0 ? U' ' : c);
  }
  return text::trim(out);
}

}  // namespace

std::string tidy(const std::string& input) {
  std::vector<std::u32string> out;
  for (const auto& raw : lines(input)) {
    std::u32string line = collapse_spaces(raw);
    if (line.empty()) {
      if (!out.empty() && !out.back().empty()) out.push_back(U"");
      continue;
    }
    if (!is_heading(line)) {
      if (auto b = bullet(line)) line = *b;
      else if (auto n = numbered(line)) line = *n;
    }
    out.push_back(line);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();

  std::vector<size_t> content;
  for (size_t i = 0; i < out.size(); ++i)
    if (!out[i].empty()) content.push_back(i);
  // A short first line that stands over more text reads as its heading.
  if (content.size() >= 2) {
    std::u32string& first = out[content[0]];
    bool plain = !is_heading(first) && !starts_with(first, U"- ") && !numbered(first);
    if (plain && first.size() <= 24 && !ends_sentence(first) && first.back() != U'：' && first.back() != ':')
      first = U"## " + first;
  }
  // A short label ending in a colon over a list becomes bold.
  for (size_t k = 0; k + 1 < content.size(); ++k) {
    std::u32string& line = out[content[k]];
    const std::u32string& next = out[content[k + 1]];
    bool label = !line.empty() && (line.back() == U'：' || line.back() == ':') && line.size() <= 17 &&
                 line.find('*') == std::u32string::npos && !is_heading(line) && !starts_with(line, U"- ");
    if (label && (starts_with(next, U"- ") || numbered(next))) line = U"**" + line + U"**";
  }
  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += "\n";
    result += encode(out[i]);
  }
  return result;
}

std::string plain_line(const std::string& input) {
  std::string out;
  for (auto line : lines(input)) {
    line = text::trim(line);
    size_t n = 0;
    while (n < line.size() && n < 6 && line[n] == '#') ++n;
    if (n > 0 && n < line.size() && line[n] == ' ') line = text::trim(std::u32string_view(line).substr(n));
    if (starts_with(line, U"- ") || starts_with(line, U"· ")) line = text::trim(std::u32string_view(line).substr(2));
    std::u32string clean;
    for (size_t i = 0; i < line.size(); ++i)
      if (line[i] != '*') clean.push_back(line[i]);
    clean = text::trim(clean);
    if (clean.empty()) continue;
    if (!out.empty()) out += " ";
    out += encode(clean);
  }
  return out;
}

bool is_label(const std::string& word) {
  static const std::vector<std::string> labels = {"想法", "点子", "灵感", "脑洞", "待办", "记录", "摘录", "问题",
                                                  "情绪", "随记", "idea", "ideas", "todo", "to do", "note",
                                                  "quote", "question", "thought", "reminder"};
  std::string w = text::lower(text::trim(word));
  const auto& names = categories();
  return std::find(labels.begin(), labels.end(), w) != labels.end() ||
         std::find(names.begin(), names.end(), w) != names.end();
}

std::string title_of(const std::string& input) {
  std::u32string first;
  for (const auto& line : lines(input)) {
    std::u32string l = text::trim(line);
    if (auto n = numbered(l)) l = n->substr(n->find(U' ') + 1);  // "1. 买牛奶" is titled 买牛奶
    std::string plain = plain_line(encode(l));
    if (!plain.empty()) {
      first = decode(plain);
      break;
    }
  }
  size_t cut = first.size();
  for (size_t i = 0; i < first.size(); ++i) {
    char32_t c = first[i];
    bool end = text::is_sentence_end(c) || (c == '.' && (i + 1 == first.size() || first[i + 1] == ' '));
    bool url = c == ':' && std::u32string_view(first).substr(i + 1, 2) == U"//";
    bool comma = (c == U'，' || c == ',' || c == U'：' || c == ':') && i >= 4 && !url;
    // "Idea: an app that…" is titled by what follows the label, not "Idea".
    if (comma && (c == U'：' || c == ':') && is_label(encode(std::u32string_view(first).substr(0, i)))) {
      first = text::trim(std::u32string_view(first).substr(i + 1));
      cut = first.size();
      i = size_t(-1);
      continue;
    }
    if (end || comma) {
      cut = i;
      break;
    }
  }
  std::u32string title = text::trim(std::u32string_view(first).substr(0, cut));
  // Latin letters are narrow: twice as many fit, and words are not cut.
  size_t latin = std::count_if(title.begin(), title.end(), text::is_latin_letter);
  size_t max = latin * 2 > title.size() ? 40 : 20;
  if (title.size() <= max) return encode(title);
  size_t end = max;
  if (max == 40) {
    size_t space = title.rfind(U' ', max);
    if (space != std::u32string::npos && space > max / 2) end = space;
  }
  return encode(text::trim(std::u32string_view(title).substr(0, end))) + "…";
}

std::string summary_of(const std::string& input) {
  std::u32string plain = decode(plain_line(input));
  if (plain.size() <= 60) return encode(plain);
  // Whole sentences while they fit, at least the first one.
  size_t cut = 0;
  for (size_t i = 0; i < plain.size() && i < 60; ++i) {
    char32_t c = plain[i];
    if (text::is_sentence_end(c) || (c == '.' && i + 1 < plain.size() && plain[i + 1] == ' ')) cut = i + 1;
  }
  if (cut >= 12) return encode(text::trim(std::u32string_view(plain).substr(0, cut)));
  return text::clip(encode(plain), 58);
}

}  // namespace qlet::organise::rules
