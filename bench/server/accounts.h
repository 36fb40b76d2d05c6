// Signing in many bench accounts on one service within its code-send limits:
// each group of kCodeSendsPerClient accounts asks from a loopback address of
// its own, and once the service's overall limit is used up the development
// clock steps past the limit's window. Call before any timed run: the clock
// step brings queued work forward.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "service/codes.h"
#include "service_process.h"

namespace qlet::bench {

class Accounts {
 public:
  std::string sign_in(test::ServiceProcess& s, const std::string& target) {
    int& n = sent_[&s];
    if (n > 0 && n % static_cast<int>(service::kCodeSendsOverall) == 0)
      s.advance_clock(service::kCodeSendWindowMs + 1000);
    const std::string source = "127.0.1." + std::to_string(1 + n / service::kCodeSendsPerClient % 250);
    ++n;
    auto sent = s.request("POST", "/api/auth/code", nlohmann::json{{"kind", "email"}, {"target", target}, {"purpose", "login"}},
                          "", {}, source);
    if (sent.status != 200) throw std::runtime_error("code request failed: " + sent.raw);
    auto res = s.request("POST", "/api/auth/login-code",
                         nlohmann::json{{"kind", "email"}, {"target", target}, {"code", s.latest_code(target)},
                                        {"agree", true}, {"deviceId", "web-bench0001"}, {"deviceName", "Mac"}},
                         "", {}, source);
    if (res.status != 200) throw std::runtime_error("sign-in failed: " + res.raw);
    return res.body["token"]["token"];
  }

 private:
  std::map<const test::ServiceProcess*, int> sent_;  // code sends so far, by service
};

}  // namespace qlet::bench
