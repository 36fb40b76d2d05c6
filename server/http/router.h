// Method-and-path routing with `{name}` segments, the signed-in user behind
// each request, and replies as JSON or raw bytes.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qlet::http {

using nlohmann::json;

// Who sent a request: resolved from the bearer token by the authenticator.
struct Principal {
  std::string user_id;
  std::string session_id;
  int64_t verified_ms = 0;  // last identity check of this session; 0 when never
};

struct Request {
  const httplib::Request& raw;
  std::map<std::string, std::string> params;  // the path's {name} segments
  std::optional<Principal> principal;         // set on routes that need a user

  const std::string& user() const { return principal->user_id; }
  const std::string& param(const std::string& name) const { return params.at(name); }
  // The JSON body as an object; a missing body reads as {}. Throws 400 otherwise.
  json body() const;
  // A query parameter, or empty when absent.
  std::string query(const std::string& name) const;
  // An integer query parameter; nothing when absent, a 400 with `error` when malformed.
  std::optional<int64_t> query_int(const std::string& name, const std::string& error) const;
};

struct Reply {
  Reply() = default;
  Reply(json b, int s = 200) : status(s), body(std::move(b)) {}
  static Reply bytes(std::string data, std::string content_type, int status = 200);

  int status = 200;
  json body;                  // sent when raw is not set
  std::optional<std::string> raw;
  std::string content_type;
  httplib::Headers headers;
};

using Handler = std::function<Reply(Request&)>;
using Authenticator = std::function<std::optional<Principal>(const std::string& token)>;

enum class Access { open, user };

struct Route {
  std::string method;
  std::vector<std::string> segments;  // "{name}" marks a parameter
  Access access;
  Handler handler;
};

class Router {
 public:
  void add(const std::string& method, const std::string& pattern, Access access, Handler handler);
  void get(const std::string& p, Access a, Handler h) { add("GET", p, a, std::move(h)); }
  void post(const std::string& p, Access a, Handler h) { add("POST", p, a, std::move(h)); }
  void del(const std::string& p, Access a, Handler h) { add("DELETE", p, a, std::move(h)); }

  void set_authenticator(Authenticator a) { auth_ = std::move(a); }

  struct Match {
    const Route* route = nullptr;
    std::map<std::string, std::string> params;
    bool path_known = false;  // some route has this path with another method
  };
  Match match(const std::string& method, const std::string& path) const;

  // Runs the matched route: 404 or 405 for unknown routes, 401 without a valid token.
  Reply dispatch(const httplib::Request& raw) const;

 private:
  std::vector<Route> routes_;
  Authenticator auth_;
};

}  // namespace qlet::http
