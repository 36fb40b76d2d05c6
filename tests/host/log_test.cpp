// The host log: timestamps by the calendar walk, where the file lives, and
// how lines are appended.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "behaviour_fixture.h"
#include "log.h"

namespace qlet {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Stamp {
  long long seconds;
  const char* text;
};

TEST(UtcTimestamp, WalksTheCalendar) {
  const Stamp cases[] = {
      {0, "1970-01-01 00:00:00"},
      {-1, "1970-01-01 00:00:00"},  // a clock before the epoch counts as the epoch
      {-86400 * 400LL, "1970-01-01 00:00:00"},
      {59, "1970-01-01 00:00:59"},
      {86399, "1970-01-01 23:59:59"},
      {94694399, "1972-12-31 23:59:59"},  // day 366 of a leap year
      {94694400, "1973-01-01 00:00:00"},
      {951782400, "2000-02-29 00:00:00"},  // divisible by 400: leap
      {1709208000, "2024-02-29 12:00:00"},
      {1735689599, "2024-12-31 23:59:59"},
      {1735689600, "2025-01-01 00:00:00"},
      {1741338341, "2025-03-07 09:05:41"},
      {2147483648, "2038-01-19 03:14:08"},  // past 32-bit time
      {4107542399, "2100-02-28 23:59:59"},
      {4107542400, "2100-03-01 00:00:00"},  // 2100 has no 29 February
      {253402300799, "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(utc_timestamp(c.seconds), c.text) << c.seconds;
}

TEST(UtcTimestamp, AgreesWithTheSystemCalendarAcrossYears) {
  // Every 3 days and 7 hours from 1970 to past 2100.
  for (long long s = 0; s < 4200000000LL; s += 3 * 86400 + 7 * 3600 + 13) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &tm);
    ASSERT_EQ(utc_timestamp(s), expected) << s;
  }
}

// Runs each test with its own HOME and XDG_STATE_HOME, restoring them after.
class HostLog : public ::testing::Test {
 protected:
  HostLog() {
    for (const char* name : {"HOME", "XDG_STATE_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", (tmp_.path() / "home").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
  }
  ~HostLog() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  fs::path default_log() const { return tmp_.path() / "home/.local/state/com.quillet.app/quillet-app.log"; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir tmp_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(HostLog, FileFollowsTheStateDirectory) {
  EXPECT_EQ(log_file(), default_log());
  setenv("XDG_STATE_HOME", (tmp_.path() / "state").c_str(), 1);
  EXPECT_EQ(log_file(), tmp_.path() / "state/com.quillet.app/quillet-app.log");
  // A relative value is not a base directory and is ignored.
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(log_file(), default_log());
  unsetenv("HOME");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(log_file(), std::nullopt);
}

TEST_F(HostLog, AppendsStampedLinesVerbatim) {
  prepare_log_dir();
  {
    std::ofstream(default_log()) << "kept from before\n";
  }
  app_log("[hotkey] 'Cmd+Shift+Space' registered");
  app_log("two\nlines");
  app_log("");

  std::string text = read(default_log());
  std::regex expected(
      "kept from before\n"
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] \\[hotkey\\] 'Cmd\\+Shift\\+Space' registered\n"
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] two\nlines\n"
      "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] \n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(HostLog, StampIsTheCurrentUtcTime) {
  prepare_log_dir();
  long long before = std::time(nullptr);
  app_log("now");
  long long after = std::time(nullptr);
  std::string stamp = read(default_log()).substr(1, 19);
  EXPECT_TRUE(stamp == utc_timestamp(before) || stamp == utc_timestamp(after)) << stamp;
}

TEST_F(HostLog, CreatesTheFileReadWritableForAllBeforeTheMask) {
  prepare_log_dir();
  mode_t old_mask = umask(0);
  app_log("first");
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat(default_log().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
}

TEST_F(HostLog, LosesLinesSilentlyWhenItCannotWrite) {
  // No folder: app_log creates nothing.
  app_log("lost");
  EXPECT_FALSE(fs::exists(default_log().parent_path()));

  // No home at all.
  unsetenv("HOME");
  app_log("lost too");
  EXPECT_EQ(log_file(), std::nullopt);

  // The path is a directory, so the open fails.
  setenv("HOME", (tmp_.path() / "home").c_str(), 1);
  fs::create_directories(default_log());
  app_log("lost as well");
  EXPECT_TRUE(fs::is_directory(default_log()));
}

TEST_F(HostLog, PrepareCreatesTheFolderOnly) {
  prepare_log_dir();
  EXPECT_TRUE(fs::is_directory(default_log().parent_path()));
  EXPECT_FALSE(fs::exists(default_log()));
  unsetenv("HOME");
  prepare_log_dir();  // no home: nothing to create, no failure
}

}  // namespace
}  // namespace qlet
