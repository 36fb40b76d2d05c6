#include "service/organise/worker.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "service/clock.h"

namespace qlet::organise {

Worker::Worker() : thread_([this] { run(); }) {}

Worker::~Worker() { stop(); }

void Worker::schedule(int64_t due_ms, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    queue_.push(Item{due_ms, seq_++, std::move(job)});
  }
  cv_.notify_one();
}

void Worker::stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
}

bool Worker::stopping() {
  std::lock_guard lock(mu_);
  return stopping_;
}

void Worker::run() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (queue_.empty()) {
      cv_.wait(lock);
      continue;
    }
    int64_t wait = queue_.top().due - service::now_ms();
    if (wait > 0) {
      cv_.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    auto job = std::move(const_cast<Item&>(queue_.top()).job);
    queue_.pop();
    lock.unlock();
    try {
      job();
    } catch (const std::exception& e) {
      // A failed job leaves its fragment as it was; a restart queues it again.
      std::fprintf(stderr, "[organise] job failed: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace qlet::organise
