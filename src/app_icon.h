// Where the application icon file lies at run time.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace qlet {

// The icon beside a build tree (assets/ next to the build directory), else the
// one in the user's icon theme (the desktop-entry installer), else the one in
// a system data directory's theme (an installed package); none when none
// exists.
std::optional<std::filesystem::path> app_icon();

// The icon in the hicolor theme of the first of these data directories that
// has it.
std::optional<std::filesystem::path> themed_app_icon(const std::vector<std::filesystem::path>& shares);

}  // namespace qlet
