#include "app_icon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/xdg.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(XdgDataDirs, ReadsAbsoluteEntriesInOrderWithTheDefaultWhenUnset) {
  struct Case {
    std::optional<std::string> value;
    std::vector<fs::path> dirs;
  } cases[] = {
      {std::nullopt, {"/usr/local/share", "/usr/share"}},
      {"", {"/usr/local/share", "/usr/share"}},
      {"/opt/share", {"/opt/share"}},
      {"/a:/b", {"/a", "/b"}},
      {"/a::relative:/b:", {"/a", "/b"}},
      {"relative", {}},
  };
  for (const auto& c : cases) {
    ScopedEnv env("XDG_DATA_DIRS", c.value);
    EXPECT_EQ(qlet::platform::xdg_data_dirs(), c.dirs) << (c.value ? *c.value : "(unset)");
  }
}

// The installed binary has no assets/ beside it: the icon comes from the
// first data directory whose theme holds it.
TEST(AppIcon, TakesTheFirstDataDirectoryWhoseThemeHoldsIt) {
  const fs::path root = fs::path(testing::TempDir()) / "app_icon_test";
  fs::remove_all(root);
  const auto icon = [](const fs::path& share) {
    return share / "icons" / "hicolor" / "256x256" / "apps" / "com.quillet.app.png";
  };
  const fs::path user = root / "user", empty = root / "empty", system = root / "system";
  for (const auto& share : {user, system}) {
    fs::create_directories(icon(share).parent_path());
    std::ofstream(icon(share)) << "png";
  }
  fs::create_directories(icon(empty));  // a folder of that name is no icon

  EXPECT_EQ(qlet::themed_app_icon({user, empty, system}), icon(user));
  EXPECT_EQ(qlet::themed_app_icon({empty, system}), icon(system));
  EXPECT_EQ(qlet::themed_app_icon({empty}), std::nullopt);
  EXPECT_EQ(qlet::themed_app_icon({}), std::nullopt);
  fs::remove_all(root);
}

}  // namespace
