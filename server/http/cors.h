// Cross-origin access for a fixed allow-list of origins. Requests carry a
// bearer token, never cookies, so no credentials are ever allowed and the
// allowed origin is echoed exactly (never "*").
#pragma once

#include <httplib.h>

#include <set>
#include <string>

namespace qlet::http {

class Cors {
 public:
  void allow(const std::string& origin) { origins_.insert(origin); }
  bool allowed(const std::string& origin) const { return origins_.count(origin) > 0; }

  // Adds the response headers for an allowed origin; always adds Vary: Origin.
  void decorate(const httplib::Request& req, httplib::Response& res) const;
  // Answers an OPTIONS preflight; true when the request was one.
  bool preflight(const httplib::Request& req, httplib::Response& res) const;

 private:
  std::set<std::string> origins_;
};

}  // namespace qlet::http
