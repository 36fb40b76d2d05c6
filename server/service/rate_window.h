// Counts events per key over a sliding window, on the service clock (so
// tests can step past a window). Keys whose events have all lapsed are
// dropped, so the map stays as small as the recent traffic.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "service/clock.h"

namespace qlet::service {

class RateWindow {
 public:
  RateWindow(size_t max_events, int64_t window_ms) : max_(max_events), window_ms_(window_ms) {}

  bool full(const std::string& key) {
    std::lock_guard lock(mu_);
    return prune(key).size() >= max_;
  }
  void add(const std::string& key) {
    std::lock_guard lock(mu_);
    prune(key).push_back(now_ms());
  }
  // Counts the event unless the window is full; false when it is.
  bool try_add(const std::string& key) {
    std::lock_guard lock(mu_);
    auto& times = prune(key);
    if (times.size() >= max_) return false;
    times.push_back(now_ms());
    return true;
  }

 private:
  std::deque<int64_t>& prune(const std::string& key) {
    const int64_t now = now_ms();
    if (++calls_ % 1024 == 0) {
      for (auto it = events_.begin(); it != events_.end();)
        it = it->second.empty() || now - it->second.back() > window_ms_ ? events_.erase(it) : std::next(it);
    }
    auto& times = events_[key];
    while (!times.empty() && now - times.front() > window_ms_) times.pop_front();
    return times;
  }

  const size_t max_;
  const int64_t window_ms_;
  std::mutex mu_;
  uint64_t calls_ = 0;
  std::map<std::string, std::deque<int64_t>> events_;
};

}  // namespace qlet::service
