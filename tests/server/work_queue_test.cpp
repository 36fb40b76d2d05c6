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
