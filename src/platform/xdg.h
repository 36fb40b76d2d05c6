// Base directories as the XDG base-directory rules define them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace qlet::platform {

// A per-user base directory: an absolute $VAR, otherwise $HOME/<fallback>;
// none without a home.
inline std::optional<std::filesystem::path> xdg_base_dir(const char* var, const char* fallback_under_home) {
  if (const char* value = std::getenv(var); value && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return std::nullopt;
  return std::filesystem::path(home) / fallback_under_home;
}

// The system data directories: $XDG_DATA_DIRS (absolute entries only),
// /usr/local/share:/usr/share when unset or empty.
inline std::vector<std::filesystem::path> xdg_data_dirs() {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv("XDG_DATA_DIRS");
  std::string_view rest = value && value[0] ? value : "/usr/local/share:/usr/share";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return dirs;
}

inline constexpr const char* kAppIdentifier = "com.quillet.app";

}  // namespace qlet::platform
