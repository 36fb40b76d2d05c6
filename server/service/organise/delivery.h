// When the weekly digest arrives: the delivery time the user chose ("周一
// 08:00" brings the week just ended, "周日 20:00" the week ending that
// evening) on the user's own wall clock, and the background round that
// writes each digest once its moment has come.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "service/civil.h"
#include "service/module.h"

namespace qlet::organise::delivery {

struct Week {
  civil::Date monday;  // the digest's period runs Monday to Sunday
};

struct Moment {
  int64_t at_ms = 0;  // when the digest of `week` is written
  Week week;
};

// The delivery time text as the settings keep it; nothing for any other text.
struct Schedule {
  int weekday = 1;  // Monday 1 .. Sunday 7
  int hour = 8, minute = 0;
};
std::optional<Schedule> parse_schedule(const std::string& text);

// The latest delivery moment at or before `now_ms`, and the first one after it.
Moment latest(const Schedule& s, int utc_offset_minutes, int64_t now_ms);
Moment next(const Schedule& s, int utc_offset_minutes, int64_t now_ms);

// Midnight on the user's clock at the start of `d`, in ms since the epoch.
int64_t start_ms(civil::Date d, int utc_offset_minutes);

// Runs the deliveries: a thread that wakes at the next moment any user's
// digest falls due (and whenever the development clock moves), writes what
// is due and sleeps again.
class Deliverer {
 public:
  explicit Deliverer(service::Services& services);
  ~Deliverer();
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qlet::organise::delivery
