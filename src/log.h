// The host log: one appended line per message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlet {

// Appends "[YYYY-MM-DD HH:MM:SS] message\n" (UTC). Never fails its caller: a
// missing home, directory or disk simply loses the line.
void app_log(std::string_view message);

// "YYYY-MM-DD HH:MM:SS" for seconds since the epoch, UTC; before the epoch
// counts as the epoch.
std::string utc_timestamp(long long seconds_since_epoch);

// $XDG_STATE_HOME/com.quillet.app/quillet-app.log; none without a home.
std::optional<std::filesystem::path> log_file();
// Creates the log's folder; the host calls it once at start.
void prepare_log_dir();

}  // namespace qlet
