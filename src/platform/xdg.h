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

// A list of system directories: $VAR (absolute entries only), `fallback`
// when unset or empty.
inline std::vector<std::filesystem::path> xdg_dir_list(const char* var, std::string_view fallback) {
  std::vector<std::filesystem::path> dirs;
  const char* value = std::getenv(var);
  std::string_view rest = value && value[0] ? value : fallback;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return dirs;
}

// The system data directories: $XDG_DATA_DIRS, else /usr/local/share:/usr/share.
inline std::vector<std::filesystem::path> xdg_data_dirs() {
  return xdg_dir_list("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

// The system configuration directories: $XDG_CONFIG_DIRS, else /etc/xdg.
inline std::vector<std::filesystem::path> xdg_config_dirs() { return xdg_dir_list("XDG_CONFIG_DIRS", "/etc/xdg"); }

// The login autostart folder of the user ($XDG_CONFIG_HOME/autostart, none
// without a home) and those of the system configuration directories.
inline std::optional<std::filesystem::path> xdg_user_autostart_dir() {
  auto config = xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  return *config / "autostart";
}
inline std::vector<std::filesystem::path> xdg_system_autostart_dirs() {
  std::vector<std::filesystem::path> dirs;
  for (const auto& dir : xdg_config_dirs()) dirs.push_back(dir / "autostart");
  return dirs;
}

inline constexpr const char* kAppIdentifier = "com.quillet.app";

}  // namespace qlet::platform
