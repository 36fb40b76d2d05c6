#include "service/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>

#include "service/civil.h"

namespace qlet::service {
namespace {

std::atomic<int64_t> offset_ms{0};

std::mutex waiters_mu;
std::set<const std::function<void()>*> waiters;

}  // namespace

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offset_ms.load();
}

std::string now_iso() { return civil::iso_utc(now_ms()); }

void advance_clock(int64_t ms) {
  offset_ms += ms;
  std::lock_guard lock(waiters_mu);
  for (const auto* wake : waiters) (*wake)();
}

ClockWaiter::ClockWaiter(std::function<void()> wake) : wake_(std::move(wake)) {
  std::lock_guard lock(waiters_mu);
  waiters.insert(&wake_);
}

ClockWaiter::~ClockWaiter() {
  std::lock_guard lock(waiters_mu);
  waiters.erase(&wake_);
}

}  // namespace qlet::service
