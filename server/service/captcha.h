// The captcha in front of SMS codes. Configured with an app id, the sign-in
// screen runs the captcha and sends its ticket with each phone code request.
// Only the development stand-in is built: the service serves a script at
// /dev/captcha.js that passes on a click and issues tickets the service
// itself checks (single use, 5 minutes).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "http/router.h"

namespace qlet::service {

class Captcha {
 public:
  explicit Captcha(std::optional<std::string> app_id) : app_id_(std::move(app_id)) {}

  bool required() const { return app_id_.has_value(); }
  // Throws a 400 unless the pass is a fresh ticket of ours; uses it up.
  void redeem(const std::string& ticket, const std::string& randstr);

  void add_routes(http::Router& router);

 private:
  std::optional<std::string> app_id_;
  std::mutex mu_;
  std::map<std::string, std::pair<std::string, int64_t>> tickets_;  // ticket → (randstr, expiry ms)
};

}  // namespace qlet::service
