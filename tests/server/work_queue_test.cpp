// The background work queue on the store the tests run against (SQLite, or
// PostgreSQL with QLET_TEST_POSTGRES): claims, leases that run out, items
// queued again while claimed.
#include <gtest/gtest.h>

#include <set>

#include "repositories/accounts.h"
#include "repositories/work_queue.h"
#include "service_process.h"
#include "store/db.h"
#include "store/schema.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;
namespace wq = repo::work_queue;

class WorkQueue : public ::testing::Test {
 protected:
  fs::path dir = make_temp_dir("qlet-queue");
  TestDatabase where{dir};
  std::unique_ptr<store::Database> db = store::open_database(where.where(), store::core_migrations());
  ~WorkQueue() override {
    db.reset();
    fs::remove_all(dir);
  }
  std::vector<wq::Item> claim(int64_t now, int64_t limit = 10) {
    return db->write([&](store::Conn& c) { return wq::claim(c, "organise", now, 1000, limit); });
  }
  static std::set<std::string> ids(const std::vector<wq::Item>& items) {
    std::set<std::string> out;
    for (const auto& i : items) out.insert(i.fragment_id);
    return out;
  }
};

TEST_F(WorkQueue, DueItemsAreClaimedOnceUntilTheLeaseRunsOut) {
  db->write([](store::Conn& c) {
    repo::accounts::create(c, "u1", "2026-12-20T10:00:00.000Z");
    wq::add(c, "u1", "organise", "f1", 100);
    wq::add(c, "u1", "organise", "f2", 200);
    wq::add(c, "u1", "organise", "later", 5000);
    wq::add(c, "u1", "deep", "f1", 100);
  });
  EXPECT_EQ(ids(claim(50)), std::set<std::string>{});             // nothing due yet
  EXPECT_EQ(ids(claim(300, 1)), std::set<std::string>{"f1"});     // the earliest first
  EXPECT_EQ(ids(claim(300)), std::set<std::string>{"f2"});         // f1 is claimed
  EXPECT_EQ(ids(claim(400)), std::set<std::string>{});
  // The claimer died: once its lease is over, the items are anyone's again.
  auto again = claim(1400);
  EXPECT_EQ(ids(again), (std::set<std::string>{"f1", "f2"}));
  EXPECT_EQ(again[0].attempts, 2);
  db->write([&](store::Conn& c) { for (const auto& i : again) wq::complete(c, i); });
  EXPECT_EQ(ids(claim(3000)), std::set<std::string>{});
  EXPECT_EQ(db->read([](store::Conn& c) { return wq::next_due(c); }), 100);  // the deep step waits
}

TEST_F(WorkQueue, AnItemQueuedAgainWhileClaimedIsNotLostWhenTheClaimCompletes) {
  db->write([](store::Conn& c) {
    repo::accounts::create(c, "u1", "2026-12-20T10:00:00.000Z");
    wq::add(c, "u1", "organise", "", 100);
  });
  auto first = claim(200);
  ASSERT_EQ(first.size(), 1u);
  db->write([](store::Conn& c) { wq::add(c, "u1", "organise", "", 250); });  // another deletion meanwhile
  db->write([&](store::Conn& c) { wq::complete(c, first[0]); });
  EXPECT_EQ(claim(300).size(), 1u);
}

// A batch takes whole users among the earliest due: the user of the
// earliest item with all of theirs in the window, then the next user's.
TEST_F(WorkQueue, AClaimTakesEachUsersDueItemsTogetherInTheOrderOfTheirEarliest) {
  const int64_t limit = 4, window = limit * wq::kClaimWindow;
  db->write([&](store::Conn& c) {
    for (const char* u : {"u1", "u2", "u3"}) repo::accounts::create(c, u, "2026-12-20T10:00:00.000Z");
    // u2 first, then u1; u3's items come late but one of them sits inside the window.
    wq::add(c, "u2", "organise", "b1", 10);
    wq::add(c, "u1", "organise", "a1", 20);
    wq::add(c, "u3", "organise", "c1", 25);
    wq::add(c, "u2", "organise", "b2", 30);
    wq::add(c, "u1", "organise", "a2", 40);
    for (int64_t i = 0; i < window; ++i) wq::add(c, "u3", "organise", "c" + std::to_string(i + 2), 100 + i);
    wq::add(c, "u2", "organise", "b-late", 100 + window);  // beyond the window
    wq::add(c, "u1", "deep", "a1", 5);                     // another step
  });
  auto first = claim(10'000, limit);
  std::vector<std::string> got;
  for (const auto& i : first) got.push_back(i.user_id + "/" + i.fragment_id);
  EXPECT_EQ(got, (std::vector<std::string>{"u2/b1", "u2/b2", "u1/a1", "u1/a2"}));
  for (const auto& i : first) EXPECT_EQ(i.attempts, 1);
  // The claimed ones are passed over; u3 comes next with as many as fit.
  auto second = claim(10'000, limit);
  ASSERT_EQ(second.size(), 4u);
  for (const auto& i : second) EXPECT_EQ(i.user_id, "u3");
  EXPECT_EQ(second[0].fragment_id, "c1");
  // Claimed items stay leased: nothing claimed twice, b-late's turn comes when the window reaches it.
  std::set<std::string> seen = ids(first);
  for (auto batch = second; !batch.empty(); batch = claim(10'000, limit))
    for (const auto& i : batch) EXPECT_TRUE(seen.insert(i.fragment_id).second) << i.fragment_id;
  EXPECT_EQ(seen.size(), static_cast<size_t>(window + 6));
  EXPECT_TRUE(seen.count("b-late"));
}

// Concurrent claimers (instances) share the due items without overlap.
TEST_F(WorkQueue, ConcurrentClaimersNeverTakeTheSameItem) {
  db->write([](store::Conn& c) {
    repo::accounts::create(c, "u1", "2026-12-20T10:00:00.000Z");
    for (int i = 0; i < 200; ++i) wq::add(c, "u1", "organise", "f" + std::to_string(i), i);
  });
  std::vector<std::vector<wq::Item>> got(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (;;) {
        auto batch = claim(1000, 4);
        if (batch.empty()) return;
        got[t].insert(got[t].end(), batch.begin(), batch.end());
      }
    });
  for (auto& t : threads) t.join();
  std::multiset<std::string> all;
  for (const auto& g : got)
    for (const auto& i : g) all.insert(i.fragment_id);
  EXPECT_EQ(all.size(), 200u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 200u);
}

}  // namespace
}  // namespace qlet::test
