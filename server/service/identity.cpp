#include "service/identity.h"

#include <algorithm>
#include <cctype>

#include "http/error.h"

namespace qlet::service {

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
    if (!ok) http::bad_request("请输入正确的邮箱");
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
