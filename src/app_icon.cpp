#include "app_icon.h"

#include <string>
#include <system_error>
#include <vector>

#include "platform/xdg.h"

namespace qlet {

namespace {
std::string icon_file() { return std::string(platform::kAppIdentifier) + ".png"; }
}  // namespace

std::optional<std::filesystem::path> app_icon() {
  const std::string file = icon_file();
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path().parent_path() / "assets" / file;
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
  }
  // The user's own icon theme first (the desktop-entry installer), then the
  // system's (an installed package).
  std::vector<std::filesystem::path> shares;
  if (auto home = platform::xdg_base_dir("XDG_DATA_HOME", ".local/share")) shares.push_back(*home);
  for (auto& dir : platform::xdg_data_dirs()) shares.push_back(std::move(dir));
  return themed_app_icon(shares);
}

std::optional<std::filesystem::path> themed_app_icon(const std::vector<std::filesystem::path>& shares) {
  const std::string file = icon_file();
  std::error_code ec;
  for (const auto& share : shares) {
    auto themed = share / "icons" / "hicolor" / "256x256" / "apps" / file;
    if (std::filesystem::is_regular_file(themed, ec)) return themed;
  }
  return std::nullopt;
}

}  // namespace qlet
