#include "service/identity.h"

#include <algorithm>
#include <cctype>

#include "http/error.h"

namespace qlet::service {
namespace {

// Characters that print as nothing or reorder what follows (control and
// format characters, invalid UTF-8): an address holding one could pass for
// another on screen.
bool has_hidden_characters(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7f) return true;
      ++i;
      continue;
    }
    const int len = b >= 0xF0 ? (b < 0xF5 ? 4 : 0) : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return true;
    char32_t cp = b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return true;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return true;  // overlong
    if (cp >= 0xD800 && cp <= 0xDFFF) return true;
    const bool hidden = (cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x61C || cp == 0x180E ||
                        (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
                        (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) ||
                        (cp >= 0xE0000 && cp <= 0xE007F);
    if (hidden) return true;
    i += len;
  }
  return false;
}

}  // namespace

Ident parse_ident(const std::string& kind, const std::string& target) {
  if (kind == "phone") {
    std::string t = target;
    if (t.rfind("+86", 0) == 0) t = t.substr(3);
    std::string digits;
    for (char c : t) {
      if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      else if (c != ' ' && c != '-') http::bad_request("请输入正确的手机号");
    }
    if (digits.size() != 11 || digits[0] != '1') http::bad_request("请输入正确的手机号");
    return {kind, digits};
  }
  if (kind == "email") {
    const auto b = target.find_first_not_of(" \t"), e = target.find_last_not_of(" \t");
    std::string t = b == std::string::npos ? "" : target.substr(b, e - b + 1);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto at = t.find('@');
    const bool ok = t.size() <= 254 && at != std::string::npos && at > 0 && t.find('@', at + 1) == std::string::npos &&
                    t.find_first_of(" \t\r\n") == std::string::npos && t.find('.', at + 2) != std::string::npos &&
                    t.back() != '.';
    if (!ok || has_hidden_characters(t)) http::bad_request("请输入正确的邮箱");
    return {kind, t};
  }
  http::bad_request("只支持手机号或邮箱");
}

std::string masked(const Ident& ident) {
  if (ident.kind == "phone") return ident.value.substr(0, 3) + "****" + ident.value.substr(7);
  const auto at = ident.value.find('@');
  return ident.value.substr(0, 1) + "***" + ident.value.substr(at);
}

}  // namespace qlet::service
