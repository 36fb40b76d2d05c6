// One background thread that runs jobs when they fall due, in due order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "service/clock.h"

namespace qlet::organise {

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs `job` on the worker thread no earlier than `due_ms` (ms since the epoch).
  void schedule(int64_t due_ms, std::function<void()> job);
  // Drops jobs not yet due and waits for the running one.
  void stop();
  // True once stop() was called: a long job ends early.
  bool stopping();

 private:
  struct Item {
    int64_t due;
    uint64_t seq;  // keeps jobs with equal due times in order
    std::function<void()> job;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  void run();

  std::mutex mu_;
  std::condition_variable cv_;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue_;
  uint64_t seq_ = 0;
  bool stopping_ = false;
  // A clock moved forward may have made the next job due.
  service::ClockWaiter clock_waiter_{[this] {
    std::lock_guard lock(mu_);
    cv_.notify_one();
  }};
  std::thread thread_;
};

}  // namespace qlet::organise
