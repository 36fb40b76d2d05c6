#include "service/dev_clock.h"

#include "http/error.h"
#include "service/clock.h"

namespace qlet::service {

void add_dev_clock_routes(http::Router& router) {
  router.post("/dev/clock", http::Access::open, [](http::Request& req) {
    const http::json body = req.body();
    const auto step = body.value("advanceMs", http::json());
    if (!step.is_number_integer() || step.get<int64_t>() < 0) http::bad_request("advanceMs 必须是不小于 0 的整数");
    advance_clock(step.get<int64_t>());
    return http::Reply(http::json{{"now", now_iso()}});
  });
}

}  // namespace qlet::service
