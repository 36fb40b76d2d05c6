#include "service/dev_writer.h"

#include "http/error.h"

namespace qlet::service {

void WriterHold::hold() {
  std::unique_lock lock(mu_);
  if (held_) return;
  held_ = true;
  // The write job blocks its thread until released, so it gets one of its own.
  thread_ = std::thread([this] {
    // A background job, as organising's are: the captures that queue while
    // it holds join its transaction when it is released.
    db_.write(
        [this](store::Conn&) {
          std::unique_lock job_lock(mu_);
          holding_ = true;
          cv_.notify_all();
          cv_.wait(job_lock, [this] { return !held_; });
          holding_ = false;
        },
        store::Database::Priority::background);
  });
  cv_.wait(lock, [this] { return holding_; });
}

void WriterHold::release() {
  {
    std::lock_guard lock(mu_);
    held_ = false;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void WriterHold::add_routes(http::Router& router) {
  router.post("/dev/writer", http::Access::open, [this](http::Request& req) {
    const http::json body = req.body();
    if (!body.contains("hold") || !body["hold"].is_boolean()) http::bad_request("hold 必须是 true 或 false");
    body["hold"].get<bool>() ? hold() : release();
    return http::Reply(http::json{{"held", body["hold"]}});
  });
  router.get("/dev/writer", http::Access::open, [this](http::Request&) {
    std::lock_guard lock(mu_);
    return http::Reply(http::json{{"held", holding_}, {"queued", db_.queued()}});
  });
}

}  // namespace qlet::service
