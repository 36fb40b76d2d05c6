// The optional paging of long answers: ?limit=N asks for at most N items and
// the answer's `next` cursor, passed back as ?after=..., asks for the rest.
// Without a limit the answer is whole, as clients that never page expect.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "http/error.h"
#include "http/router.h"

namespace qlet::service {

inline constexpr int64_t kMaxPage = 5000;

// The page size asked for; nothing for a whole answer.
inline std::optional<int64_t> page_limit(const http::Request& req) {
  auto limit = req.query_int("limit", "limit 必须是数字");
  if (limit && (*limit < 1 || *limit > kMaxPage)) http::bad_request("limit 须在 1 到 5000 之间");
  return limit;
}

// A cursor "N:REST" (a number, then the rest as it stands).
struct Cursor {
  int64_t n = 0;
  std::string rest;
};

inline std::string cursor_text(int64_t n, const std::string& rest) { return std::to_string(n) + ":" + rest; }

// ?after, nothing when absent; a 400 when it is not a cursor this service gave.
inline std::optional<Cursor> page_after(const http::Request& req) {
  const std::string q = req.query("after");
  if (q.empty()) return std::nullopt;
  Cursor c;
  const auto sep = q.find(':');
  auto [end, ec] = std::from_chars(q.data(), q.data() + (sep == std::string::npos ? 0 : sep), c.n);
  if (sep == std::string::npos || ec != std::errc() || end != q.data() + sep || sep + 1 >= q.size())
    http::bad_request("after 不是有效的翻页位置");
  c.rest = q.substr(sep + 1);
  return c;
}

}  // namespace qlet::service
