// The derived collections' cache in-process: when a cached text may be
// served and when the collection must be built again.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/collections.h"
#include "service_fixture.h"
#include "store/sqlite.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;

// A builder that stamps each answer with how often it ran, valid until a set moment.
class CollectionsCache : public ::testing::Test {
 protected:
  CollectionsCache() : colls(budget) {
    colls.provide("topics", [this](store::Conn&, const std::string& user, int64_t) {
      return service::Built{json{{"user", user}, {"build", ++builds}, {"pad", std::string(pad, 'x')}}, until};
    });
  }
  ~CollectionsCache() override { fs::remove_all(dir); }

  int builds_of(const std::string& user, int64_t rev, int64_t now) {
    return json::parse(*colls.text(conn, user, "topics", rev, now))["build"];
  }

  fs::path dir = make_temp_dir("qlet-colls");
  store::SqliteConn conn{(dir / "t.db").string(), false};
  size_t budget = 1 << 20;
  size_t pad = 0;
  int builds = 0;
  int64_t until = service::kForever;
  service::Collections colls;
};

TEST_F(CollectionsCache, ServesTheSameAnswerOnlyForTheSameRevisionBeforeItsHorizon) {
  until = 5000;
  ASSERT_EQ(builds_of("u1", 7, 1000), 1);
  struct Case {
    const char* what;
    std::string user;
    int64_t rev, now;
    int build;  // 1: the cached answer
  };
  const Case cases[] = {
      {"same revision, later", "u1", 7, 4999, 1},
      {"horizon reached", "u1", 7, 5000, 2},
      {"a write bumped the revision", "u1", 8, 1000, 3},
      {"the clock went back", "u1", 8, 999, 4},
      {"another user", "u2", 8, 999, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(builds_of(c.user, c.rev, c.now), c.build) << c.what;
}

TEST_F(CollectionsCache, AReaderOnAnOlderSnapshotDoesNotReplaceANewerAnswer) {
  ASSERT_EQ(builds_of("u1", 8, 1000), 1);
  ASSERT_EQ(builds_of("u1", 7, 1000), 2);  // built for the old snapshot, not kept
  EXPECT_EQ(builds_of("u1", 8, 1000), 1);
}

TEST_F(CollectionsCache, TheLeastRecentlyUsedUserMakesRoomWithinTheBudget) {
  pad = budget / 3;
  ASSERT_EQ(builds_of("u1", 1, 0), 1);
  ASSERT_EQ(builds_of("u2", 1, 0), 2);
  ASSERT_EQ(builds_of("u1", 1, 0), 1);  // u1 used last: u2 goes first
  ASSERT_EQ(builds_of("u3", 1, 0), 3);
  EXPECT_EQ(builds_of("u1", 1, 0), 1);
  EXPECT_EQ(builds_of("u2", 1, 0), 4);
}

}  // namespace
}  // namespace qlet::test
