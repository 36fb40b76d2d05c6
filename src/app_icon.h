// Where the application icon file lies at run time.
#pragma once

#include <filesystem>
#include <optional>

namespace qlet {

// The icon beside a build tree (assets/ next to the build directory), else the
// one the desktop-entry installer put into the user's icon theme; none when
// neither exists.
std::optional<std::filesystem::path> app_icon();

}  // namespace qlet
