// Saving what a page downloads: the file name, a free place in the download
// folder, and the answer the page gets.
#include <gmock/gmock.h>

#include <fstream>

#include "behaviour_fixture.h"
#include "download.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAre;

TEST(SafeFileName, KeepsOneFileNameOutOfWhatThePageSuggests) {
  const std::pair<std::string, std::string> cases[] = {
      {"quillet-20261221.md", "quillet-20261221.md"},
      {"碎片 导出.json", "碎片 导出.json"},
      {"../../.bashrc", "bashrc"},  // no climbing out of the folder, no hidden file
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.md", "c.md"},
      {"line\nbreak\t.md", "linebreak.md"},
      {"...", "quillet-export"},
      {"", "quillet-export"},
      {"dir/", "quillet-export"},
      {"  spaced  ", "spaced"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(safe_file_name(suggested), expected) << suggested;
}

class Download : public HostTest {
 protected:
  fs::path downloads() const { return tmp_.path() / "下载"; }
  void touch(const std::string& name) {
    fs::create_directories(downloads());
    std::ofstream(downloads() / name) << "x";
  }
  std::vector<std::string> to_main() { return shell().pages_impl.delivered["main"]; }
};

TEST_F(Download, NeverTakesTheNameOfAFileAlreadyThere) {
  shell().download_dir_value = downloads();
  EXPECT_EQ(*download_destination(app(), "main", "quillet-20261221.md"), downloads() / "quillet-20261221.md");
  // The folder is made when it is missing.
  EXPECT_TRUE(fs::is_directory(downloads()));
  touch("quillet-20261221.md");
  touch("quillet-20261221 (1).md");
  EXPECT_EQ(*download_destination(app(), "main", "quillet-20261221.md"), downloads() / "quillet-20261221 (2).md");
  touch("noext");
  EXPECT_EQ(*download_destination(app(), "main", "noext"), downloads() / "noext (1)");
}

TEST_F(Download, WithoutAFolderTheDownloadIsRefusedAndLogged) {
  shell().download_dir_value.reset();
  EXPECT_FALSE(download_destination(app(), "main", "a.md").has_value());
  EXPECT_THAT(log(), ElementsAre("[download] no download folder; 'a.md' from main refused"));
}

TEST_F(Download, ThePageLearnsTheSavedNameOrTheError) {
  shell().pages_impl.delivered.clear();  // the start-up shortcut's status
  download_finished(app(), "main", {downloads() / "quillet-20261221 (1).md", ""});
  download_finished(app(), "main", {{}, "No space left on device"});
  EXPECT_THAT(to_main(),
              ElementsAre(R"({"event":"qlet:download-saved","kind":"event","payload":{"name":"quillet-20261221 (1).md"}})",
                          R"({"event":"qlet:download-saved","kind":"event","payload":{"error":"保存失败：No space left on device"}})"));
  EXPECT_THAT(log(), ElementsAre("[download] main saved " + (downloads() / "quillet-20261221 (1).md").string(),
                                 "[download] main failed: No space left on device"));
}

}  // namespace
}  // namespace qlet::testing
