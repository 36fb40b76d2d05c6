// The host log: one appended line per message.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace qlet {

void app_log(std::string_view message);

// "YYYY-MM-DD HH:MM:SS" for seconds since the epoch, UTC.
std::string utc_timestamp(long long seconds_since_epoch);

}  // namespace qlet
