// Per-user base directories as the XDG base-directory rules define them:
// an absolute $VAR, otherwise $HOME/<fallback>; none without a home.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace qlet::platform {

inline std::optional<std::filesystem::path> xdg_base_dir(const char* var, const char* fallback_under_home) {
  if (const char* value = std::getenv(var); value && value[0] == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return std::nullopt;
  return std::filesystem::path(home) / fallback_under_home;
}

inline constexpr const char* kAppIdentifier = "com.quillet.app";

}  // namespace qlet::platform
