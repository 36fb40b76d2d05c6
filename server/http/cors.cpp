#include "http/cors.h"

#include <nlohmann/json.hpp>

namespace qlet::http {

void Cors::decorate(const httplib::Request& req, httplib::Response& res) const {
  res.set_header("Vary", "Origin");
  const std::string origin = req.get_header_value("Origin");
  if (!origin.empty() && allowed(origin)) res.set_header("Access-Control-Allow-Origin", origin);
}

bool Cors::preflight(const httplib::Request& req, httplib::Response& res) const {
  if (req.method != "OPTIONS") return false;
  decorate(req, res);
  const std::string origin = req.get_header_value("Origin");
  if (!allowed(origin)) {
    res.status = 403;
    res.set_content(nlohmann::json{{"error", "这个来源不允许访问"}}.dump(), "application/json");
    return true;
  }
  res.status = 204;
  res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "content-type, authorization");
  res.set_header("Access-Control-Max-Age", "600");
  return true;
}

}  // namespace qlet::http
