#include "http/router.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "http/error.h"

namespace qlet::http {
namespace {

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

bool is_param(const std::string& seg) { return seg.size() > 2 && seg.front() == '{' && seg.back() == '}'; }

std::string bearer(const httplib::Request& raw) {
  const std::string h = raw.get_header_value("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) return {};
  // Only the token alphabet: a token with anything else after it (a NUL,
  // junk) is no token at all.
  const std::string token = h.substr(prefix.size());
  const bool clean = std::all_of(token.begin(), token.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
  });
  return clean ? token : std::string();
}

}  // namespace

json Request::body() const {
  if (raw.body.empty()) return json::object();
  // JSON text never holds a raw NUL; refusing it keeps a parser that stops
  // there from ignoring whatever follows.
  if (raw.body.find('\0') != std::string::npos) bad_request("请求内容不是有效的 JSON");
  json j = json::parse(raw.body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) bad_request("请求内容不是有效的 JSON");
  return j;
}

std::string Request::query(const std::string& name) const {
  return raw.has_param(name.c_str()) ? raw.get_param_value(name.c_str()) : std::string();
}

std::optional<int64_t> Request::query_int(const std::string& name, const std::string& error) const {
  const std::string q = query(name);
  if (q.empty()) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(q.data(), q.data() + q.size(), v);
  if (ec != std::errc() || end != q.data() + q.size()) bad_request(error);
  return v;
}

Reply Reply::bytes(std::string data, std::string content_type, int status) {
  Reply r;
  r.status = status;
  r.raw = std::move(data);
  r.content_type = std::move(content_type);
  return r;
}

void Router::add(const std::string& method, const std::string& pattern, Access access, Handler handler) {
  routes_.push_back(Route{method, split_path(pattern), access, std::move(handler)});
}

Router::Match Router::match(const std::string& method, const std::string& path) const {
  const auto segs = split_path(path);
  Match m;
  for (const Route& r : routes_) {
    if (r.segments.size() != segs.size()) continue;
    std::map<std::string, std::string> params;
    bool ok = true;
    for (size_t i = 0; ok && i < segs.size(); ++i) {
      if (is_param(r.segments[i])) {
        params[r.segments[i].substr(1, r.segments[i].size() - 2)] = segs[i];
      } else {
        ok = r.segments[i] == segs[i];
      }
    }
    if (!ok) continue;
    if (r.method != method) {
      m.path_known = true;
      continue;
    }
    // A literal route wins over a parameter one of the same shape.
    if (m.route) {
      auto literal_count = [](const Route& x) {
        int n = 0;
        for (auto& s : x.segments) n += !is_param(s);
        return n;
      };
      if (literal_count(*m.route) >= literal_count(r)) continue;
    }
    m.route = &r;
    m.params = std::move(params);
  }
  return m;
}

Reply Router::dispatch(const httplib::Request& raw) const {
  Match m = match(raw.method, raw.path);
  if (!m.route) {
    if (m.path_known) throw Error(405, "不支持这个请求方法");
    throw Error(404, "没有这个接口");
  }
  Request req{raw, std::move(m.params), std::nullopt};
  if (m.route->access == Access::user) {
    const std::string token = bearer(raw);
    if (!token.empty() && auth_) req.principal = auth_(token);
    if (!req.principal) throw Error(401, "登录已过期，请重新登录");
  }
  return m.route->handler(req);
}

}  // namespace qlet::http
