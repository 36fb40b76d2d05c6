// The service's clock. In development mode tests can move it forward
// (POST /dev/clock), so time limits are reached without waiting for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qlet::service {

int64_t now_ms();
// now_ms() as ISO 8601 UTC with milliseconds.
std::string now_iso();

// Moves the clock forward by `ms` and wakes every waiter registered below.
void advance_clock(int64_t ms);

// Keeps `wake` called after every advance for as long as it lives; for
// threads that sleep until a moment of this clock.
class ClockWaiter {
 public:
  explicit ClockWaiter(std::function<void()> wake);
  ~ClockWaiter();
  ClockWaiter(const ClockWaiter&) = delete;
  ClockWaiter& operator=(const ClockWaiter&) = delete;

 private:
  std::function<void()> wake_;
};

}  // namespace qlet::service
