// How long a derived collection built now stays the answer for unchanged
// data: until the local day turns (week and month keys, "today" in windows),
// until a capture dated ahead enters a window, or until a fading folder
// score rounds to another value. Each moment may come early, never late.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace qlet::organise::horizons {

// The next local midnight after `nowMs`.
int64_t nextLocalDay(int64_t nowMs);

// The capture time of the user's first organised fragment captured at or
// after `fromMs`; kForever when there is none.
int64_t nextCapture(store::Conn& c, const std::string& user, int64_t fromMs);

// Collections with a window reaching `aheadMs` past now: valid until the
// next local day or until a capture dated ahead falls into the window.
int64_t window(store::Conn& c, const std::string& user, int64_t nowMs, int64_t aheadMs);

}  // namespace qlet::organise::horizons
