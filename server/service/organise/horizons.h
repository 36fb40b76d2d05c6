// How long a derived collection built now stays the answer for unchanged
// data: until the local day turns (week and month keys, "today" in windows),
// until a capture dated ahead enters a window, or until a fading folder
// score rounds to another value. Each moment may come early, never late.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace qlet::organise::horizons {

// The next local midnight after `now_ms`.
int64_t next_local_day(int64_t now_ms);

// The capture time of the user's first organised fragment captured at or
// after `from_ms`; kForever when there is none.
int64_t next_capture(store::Conn& c, const std::string& user, int64_t from_ms);

// Collections with a window reaching `ahead_ms` past now: valid until the
// next local day or until a capture dated ahead falls into the window.
int64_t window(store::Conn& c, const std::string& user, int64_t now_ms, int64_t ahead_ms);

}  // namespace qlet::organise::horizons
