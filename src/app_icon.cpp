#include "app_icon.h"

#include <string>
#include <system_error>

#include "platform/xdg.h"

namespace qlet {

std::optional<std::filesystem::path> app_icon() {
  const std::string file = std::string(platform::kAppIdentifier) + ".png";
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path().parent_path() / "assets" / file;
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
  }
  if (auto share = platform::xdg_base_dir("XDG_DATA_HOME", ".local/share")) {
    auto themed = *share / "icons" / "hicolor" / "256x256" / "apps" / file;
    if (std::filesystem::is_regular_file(themed, ec)) return themed;
  }
  return std::nullopt;
}

}  // namespace qlet
