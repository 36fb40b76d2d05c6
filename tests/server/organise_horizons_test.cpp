// How long a derived collection stays the answer, in-process against the
// engine's tables: the cache serves it until then and must never serve it later.
#include <gtest/gtest.h>

#include <filesystem>

#include "service/civil.h"
#include "service/collections.h"
#include "service/organise/folders.h"
#include "service/organise/horizons.h"
#include "service/organise/schema.h"
#include "service_fixture.h"
#include "store/schema.h"
#include "store/sqlite.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;
using organise::folders::list;
using organise::folders::scores_change_at;

std::vector<store::Migration> all_migrations() {
  auto all = store::core_migrations();
  for (auto& m : organise::migrations()) all.push_back(m);
  return all;
}

class Horizons : public ::testing::Test {
 protected:
  Horizons() {
    db.write([](store::Conn& c) { c.run("INSERT INTO users (id, created_at) VALUES ('u', '2026-01-01T00:00:00Z')"); });
  }
  ~Horizons() override { fs::remove_all(dir); }

  fs::path dir = make_temp_dir("qlet-horizons");
  store::SqliteDatabase db{(dir / "t.db").string(), all_migrations()};
};

TEST_F(Horizons, TheLocalDayTurnsAtMidnightInChina) {
  struct Case {
    const char* now;
    const char* next;
  } cases[] = {
      {"2026-12-20T15:59:59.999Z", "2026-12-20T16:00:00.000Z"},  // 23:59:59.999 local
      {"2026-12-20T16:00:00.000Z", "2026-12-21T16:00:00.000Z"},  // midnight itself starts a day
      {"2026-12-31T20:00:00.000Z", "2027-01-01T16:00:00.000Z"},  // across the new year
      {"1969-12-31T00:00:00.000Z", "1969-12-31T16:00:00.000Z"},  // before the epoch
  };
  for (const auto& c : cases)
    EXPECT_EQ(organise::horizons::next_local_day(*civil::parse_iso(c.now)), *civil::parse_iso(c.next)) << c.now;
}

TEST_F(Horizons, AFolderListStaysTheSameUntilAScoreShowsAnotherValue) {
  const int64_t now = *civil::parse_iso("2026-12-20T10:00:00.000Z");
  struct Case {
    const char* folder;
    double score;
    int64_t age_ms;
  } cases[] = {
      {"d-life", 1.0, 0},
      {"c-health", 7.3, 3 * civil::kDay},
      {"d-work", 0.0007, 0},  // shows 0.001 until it fades below 0.0005
  };
  auto scores = [&](int64_t at) { return db.read([&](store::Conn& c) { return list(c, "u", json::array(), at); }); };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.folder);
    db.write([&](store::Conn& c) {
      c.run("DELETE FROM org_folder_usage");
      c.run("INSERT INTO org_folder_usage (user_id, folder_id, score, at_ms) VALUES ('u', ?1, ?2, ?3)", k.folder,
            k.score, now - k.age_ms);
    });
    const int64_t until = db.read([&](store::Conn& c) { return scores_change_at(c, "u", now); });
    ASSERT_GT(until, now);
    ASSERT_LT(until, service::kForever);
    EXPECT_EQ(scores(until - 1), scores(now));
    // The horizon comes at most a few seconds early.
    EXPECT_NE(scores(until + 5000), scores(now));
  }
  // A score already shown as 0 never changes again.
  db.write([&](store::Conn& c) { c.run("UPDATE org_folder_usage SET score = 0.0001"); });
  EXPECT_EQ(db.read([&](store::Conn& c) { return scores_change_at(c, "u", now); }), service::kForever);
}

}  // namespace
}  // namespace qlet::test
