#include "service/faults.h"

#include "http/error.h"
#include "service/body.h"

namespace qlet::service {

std::optional<http::Reply> Faults::take(const httplib::Request& req) {
  std::lock_guard lock(mu_);
  auto it = faults_.find(req.method + " " + req.path);
  if (it == faults_.end()) return std::nullopt;
  http::Reply r(nlohmann::json{{"error", it->second.error}}, it->second.status);
  if (--it->second.times <= 0) faults_.erase(it);
  return r;
}

void Faults::add_routes(http::Router& router) {
  router.post("/dev/faults", http::Access::open, [this](http::Request& req) {
    auto body = req.body();
    const std::string method = body_string(body, "method"), path = body_string(body, "path");
    const int status = body.value("status", 503), times = body.value("times", 1);
    if (method.empty() || path.empty() || status < 100 || status > 599 || times < 1)
      http::bad_request("需要 method、path、status (100-599) 和 times (>= 1)");
    std::lock_guard lock(mu_);
    faults_[method + " " + path] = {status, times, body.value("error", "注入的故障")};
    return http::Reply(nlohmann::json{{"ok", true}});
  });
}

}  // namespace qlet::service
