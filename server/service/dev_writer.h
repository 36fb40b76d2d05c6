// Development only: holds the store's writer inside an open transaction
// until released, as a stalled disk would, so tests can queue writes behind
// it and see them commit together, or be lost with it in a crash.
// POST /dev/writer {"hold": true} answers once the writer is held;
// {"hold": false} releases it. GET /dev/writer answers {"held", "queued"}
// (write jobs waiting for a transaction).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "http/router.h"
#include "store/db.h"

namespace qlet::service {

class WriterHold {
 public:
  explicit WriterHold(store::Database& db) : db_(db) {}
  ~WriterHold() { release(); }
  WriterHold(const WriterHold&) = delete;
  WriterHold& operator=(const WriterHold&) = delete;

  void add_routes(http::Router& router);

 private:
  void hold();
  void release();

  store::Database& db_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false, holding_ = false;
  std::thread thread_;
};

}  // namespace qlet::service
