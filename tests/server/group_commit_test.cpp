// Captures written together: the writer holds concurrent captures in one
// transaction with one commit, answers each only after that commit, a capture
// that fails inside the group fails alone, and a crash loses nothing that was
// answered 201.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "service_fixture.h"

namespace qlet::test {
namespace {

using namespace std::chrono_literals;

// Organising is held back, so the writer has only the captures to do.
class GroupCommit : public ::testing::Test {
 protected:
  ServiceProcess svc{{"--process-delay-ms", "3600000"}};
  std::string token = svc.sign_in("group@example.com");

  // Waits until at least `n` write jobs wait behind the held writer.
  void wait_until_queued(int n) {
    for (int i = 0; i < 30'000; ++i) {
      if (svc.get("/dev/writer").body["queued"].get<int>() >= n) return;
      std::this_thread::sleep_for(1ms);
    }
    FAIL() << "the captures never reached the writer";
  }

  std::set<std::string> stored_client_ids() {
    auto list = svc.get("/api/fragments?limit=5000", token);
    EXPECT_EQ(list.status, 200);
    std::set<std::string> ids;
    for (const auto& f : list.body) EXPECT_TRUE(ids.insert(f["clientId"].get<std::string>()).second);
    return ids;
  }
};

json capture_body(const std::string& client_id, const json& attachments = nullptr) {
  json body = {{"content", "一起提交的记录 " + client_id}, {"clientId", client_id}};
  if (!attachments.is_null()) body["attachments"] = attachments;
  return body;
}

TEST_F(GroupCommit, CapturesQueuedTogetherAreAnsweredAfterTheirCommitAndAFailingOneFailsAlone) {
  if (TestDatabase::postgres()) GTEST_SKIP() << "PostgreSQL runs each write in a transaction of its own";
  // A capture sent again after it was deleted is refused inside its write, as
  // is one whose image is not the user's.
  auto gone = svc.capture(token, "删掉的", "c-gone");
  ASSERT_EQ(gone.status, 201);
  ASSERT_EQ(svc.del("/api/fragments/" + gone.body["fragment"]["id"].get<std::string>(), token).status, 200);

  const std::map<std::string, json> bodies = {
      {"c-0", capture_body("c-0")}, {"c-1", capture_body("c-1")},         {"c-2", capture_body("c-2")},
      {"c-3", capture_body("c-3")}, {"c-gone", capture_body("c-gone")},   {"c-4", capture_body("c-4")},
      {"c-5", capture_body("c-5")}, {"c-image", capture_body("c-image", {"m-not-mine"})}};
  ASSERT_EQ(svc.post("/dev/writer", {{"hold", true}}).status, 200);
  std::mutex mu;
  std::map<std::string, int> statuses;
  std::vector<std::thread> senders;
  for (const auto& [cid, body] : bodies)
    senders.emplace_back([&, cid = cid, body = body] {
      const int status = svc.post("/api/fragments", body, token).status;
      std::lock_guard lock(mu);
      statuses[cid] = status;
    });
  wait_until_queued(static_cast<int>(bodies.size()));
  {
    // Waiting for the commit: none answered, none visible.
    std::lock_guard lock(mu);
    EXPECT_TRUE(statuses.empty());
  }
  EXPECT_EQ(stored_client_ids(), std::set<std::string>{});

  ASSERT_EQ(svc.post("/dev/writer", {{"hold", false}}).status, 200);
  for (auto& t : senders) t.join();
  EXPECT_EQ(statuses, (std::map<std::string, int>{{"c-0", 201},
                                                  {"c-1", 201},
                                                  {"c-2", 201},
                                                  {"c-3", 201},
                                                  {"c-4", 201},
                                                  {"c-5", 201},
                                                  {"c-gone", 410},
                                                  {"c-image", 422}}));
  EXPECT_EQ(stored_client_ids(), (std::set<std::string>{"c-0", "c-1", "c-2", "c-3", "c-4", "c-5"}));
  // Each stored capture is queued for organising, as it would be alone.
  EXPECT_EQ(svc.get("/api/fragments/pending", token).body["fragments"].size(), 6u);
}

TEST_F(GroupCommit, ACrashBeforeTheCommitLosesOnlyCapturesNobodyWasToldWereStored) {
  if (TestDatabase::postgres()) GTEST_SKIP() << "PostgreSQL runs each write in a transaction of its own";
  ASSERT_EQ(svc.capture(token, "之前的", "c-before").status, 201);
  ASSERT_EQ(svc.post("/dev/writer", {{"hold", true}}).status, 200);
  std::atomic<int> answered{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 5; ++i)
    senders.emplace_back([&, i] {
      try {
        svc.post("/api/fragments", capture_body("c-lost-" + std::to_string(i)), token);
        ++answered;
      } catch (const std::runtime_error&) {
        // The connection died with the service.
      }
    });
  wait_until_queued(5);
  svc.kill_now();
  for (auto& t : senders) t.join();
  EXPECT_EQ(answered, 0);

  svc.start();
  EXPECT_EQ(stored_client_ids(), std::set<std::string>{"c-before"});
  // The outbox sends them again and they are stored then.
  EXPECT_EQ(svc.capture(token, "重发", "c-lost-0").status, 201);
  EXPECT_EQ(stored_client_ids(), (std::set<std::string>{"c-before", "c-lost-0"}));
}

// With either store: captures from many clients at once, the service killed
// while they are arriving; everything answered 201 is there after the restart,
// nothing twice, and nothing that was not sent.
TEST_F(GroupCommit, AKillMidBurstLosesNoCaptureThatWasAnswered201) {
  constexpr int kClients = 12, kEach = 400;
  std::mutex mu;
  std::set<std::string> answered, sent;
  std::atomic<int> count{0};
  std::atomic<bool> dead{false};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      for (int k = 0; k < kEach && !dead; ++k) {
        const std::string cid = "burst-" + std::to_string(c) + "-" + std::to_string(k);
        {
          std::lock_guard lock(mu);
          sent.insert(cid);
        }
        try {
          if (svc.post("/api/fragments", capture_body(cid), token).status != 201) return;
        } catch (const std::runtime_error&) {
          return;  // the service died under this request
        }
        std::lock_guard lock(mu);
        answered.insert(cid);
        ++count;
      }
    });
  for (int i = 0; i < 30'000 && count < kClients * kEach / 4; ++i) std::this_thread::sleep_for(1ms);
  dead = true;
  svc.kill_now();
  for (auto& t : clients) t.join();
  ASSERT_GT(answered.size(), 0u);

  svc.start();
  const std::set<std::string> stored = stored_client_ids();
  for (const auto& cid : answered) EXPECT_TRUE(stored.count(cid)) << cid << " was answered 201 and is gone";
  for (const auto& cid : stored) EXPECT_TRUE(sent.count(cid)) << cid << " was never sent";
}

}  // namespace
}  // namespace qlet::test
