// Long answers in pages: delta sync and the fragments still being organised,
// asked for with ?limit and continued with the answer's `next`; and the
// capture back-pressure when organising falls too far behind.
#include <set>

#include "service_fixture.h"

namespace qlet::test {
namespace {

// Organising is held back, so fragments stay "processing" and only the
// test's own changes move the revision.
class Paging : public ::testing::Test {
 protected:
  ServiceProcess svc{{"--process-delay-ms", "3600000"}};
  std::string token = svc.sign_in("pages@example.com");
  int seq = 0;

  std::string add(const std::string& content) {
    auto res = svc.capture(token, content, "p-" + std::to_string(++seq));
    EXPECT_EQ(res.status, 201) << res.raw;
    return res.body["fragment"]["id"];
  }
  json get(const std::string& path) {
    auto res = svc.get(path, token);
    EXPECT_EQ(res.status, 200) << path << ": " << res.raw;
    return res.body;
  }
  // Follows `next` from `first` to the last page; `between` runs after each
  // page but the last. Returns the pages in order.
  std::vector<json> pages(const std::string& first, const std::function<void()>& between = [] {}) {
    std::vector<json> out{get(first)};
    while (out.back().contains("next") && out.size() < 100) {
      between();
      out.push_back(get(first + "&after=" + out.back()["next"].get<std::string>()));
    }
    return out;
  }
};

// What a client holds after applying the pages: the puts of all, later ones
// replacing earlier ones, less the last page's deletions.
std::set<std::string> held(const std::vector<json>& pages) {
  std::set<std::string> out;
  for (const auto& p : pages)
    for (const auto& f : p["puts"]) out.insert(f["id"].get<std::string>());
  for (const auto& id : pages.back()["dels"]) out.erase(id.get<std::string>());
  return out;
}

TEST_F(Paging, AResetInPagesHoldsEverythingAndOnlyTheLastPageCarriesTheRevision) {
  std::set<std::string> all;
  for (int i = 0; i < 7; ++i) all.insert(add("第" + std::to_string(i) + "条"));
  auto p = pages("/api/sync?since=0&limit=3");
  ASSERT_EQ(p.size(), 3u);
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i]["reset"], true);
    EXPECT_EQ(p[i]["puts"].size(), i < 2 ? 3u : 1u);
    EXPECT_EQ(p[i].contains("rev"), i == 2) << "a client must not keep a revision before the last page";
    EXPECT_EQ(p[i].value("more", false), i < 2);
  }
  EXPECT_EQ(held(p), all);
  // The collections come with the last page, as with a whole reset.
  EXPECT_TRUE(p.back().contains("colls"));
  EXPECT_EQ(p.back()["rev"], get("/api/sync?since=0")["rev"]);
}

TEST_F(Paging, ChangesBetweenPagesAreNotMissed) {
  for (int i = 0; i < 6; ++i) add("原有" + std::to_string(i));
  const std::string doomed = get("/api/sync?since=0&limit=2")["puts"][0]["id"];
  std::set<std::string> added;
  int round = 0;
  auto p = pages("/api/sync?since=0&limit=2", [&] {
    // Between pages: a new capture, and once the deletion of one already sent.
    added.insert(add("翻页时新记的" + std::to_string(round)));
    if (round++ == 0) {
      ASSERT_EQ(svc.del("/api/fragments/" + doomed, token).status, 200);
    }
  });
  std::set<std::string> now;
  const json whole = get("/api/sync?since=0");
  for (const auto& f : whole["puts"]) now.insert(f["id"].get<std::string>());
  EXPECT_EQ(held(p), now);
  EXPECT_FALSE(now.count(doomed));
  for (const auto& id : added) EXPECT_TRUE(now.count(id));
}

TEST_F(Paging, ADeltaInPagesMatchesTheWholeDelta) {
  add("旧");
  const int64_t rev = get("/api/sync?since=0")["rev"];
  for (int i = 0; i < 5; ++i) add("新" + std::to_string(i));
  const std::string gone = add("要删的");
  ASSERT_EQ(svc.del("/api/fragments/" + gone, token).status, 200);
  const std::string since = "/api/sync?since=" + std::to_string(rev);
  // The deletion's upkeep moves the revision once more when it runs: compare
  // pages read while nothing changed.
  json whole;
  std::vector<json> p;
  for (int i = 0; i < 50; ++i) {
    whole = get(since);
    p = pages(since + "&limit=2");
    if (get(since)["rev"] == whole["rev"]) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(p.size(), 3u);
  std::set<std::string> puts;
  for (const auto& f : whole["puts"]) puts.insert(f["id"].get<std::string>());
  EXPECT_EQ(held(p), puts);
  EXPECT_EQ(p.back()["dels"], whole["dels"]);
  EXPECT_EQ(p.back()["rev"], whole["rev"]);
  EXPECT_EQ(p.back()["reset"], false);
}

TEST_F(Paging, PendingInPagesInCaptureOrderWithTheRemindersFirst) {
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) order.push_back(add("待整理" + std::to_string(i)));
  json whole = get("/api/fragments/pending");
  EXPECT_EQ(whole["fragments"].size(), 5u);
  EXPECT_FALSE(whole.contains("next"));
  auto p = pages("/api/fragments/pending?limit=2");
  ASSERT_EQ(p.size(), 3u);
  std::vector<std::string> paged;
  for (const auto& page : p)
    for (const auto& f : page["fragments"]) paged.push_back(f["id"]);
  std::vector<std::string> listed;
  for (const auto& f : whole["fragments"]) listed.push_back(f["id"]);
  EXPECT_EQ(paged, listed);
  EXPECT_TRUE(p[0].contains("reminders"));
  EXPECT_FALSE(p[1].contains("reminders"));
}

TEST_F(Paging, BadPageArgumentsAreRefused) {
  for (const char* path : {"/api/sync?since=0&limit=0", "/api/sync?since=0&limit=5001", "/api/sync?since=0&limit=x",
                           "/api/sync?since=0&limit=2&after=junk", "/api/sync?since=0&limit=2&after=3:x",
                           "/api/sync?since=0&after=3:4", "/api/fragments/pending?limit=0",
                           "/api/fragments/pending?limit=2&after=nope"}) {
    auto res = svc.get(path, token);
    EXPECT_EQ(res.status, 400) << path << ": " << res.raw;
    EXPECT_TRUE(res.body.contains("error")) << path;
  }
}

TEST(Backpressure, PastTheBacklogNewCapturesWaitWhileRetriesOfStoredOnesAreAnswered) {
  ServiceProcess svc({"--process-delay-ms", "3600000", "--organise-backlog", "3"});
  const std::string token = svc.sign_in("busy@example.com");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(svc.capture(token, "记一下" + std::to_string(i), "b-" + std::to_string(i)).status, 201);
  auto refused = svc.capture(token, "第四条", "b-3");
  EXPECT_EQ(refused.status, 503) << refused.raw;
  EXPECT_EQ(refused.header("Retry-After"), "5");
  EXPECT_EQ(refused.body["error"], "服务暂时繁忙，请稍后重试");
  // A retry of a capture that was stored still gets its answer.
  auto again = svc.capture(token, "记一下0", "b-0");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["duplicate"], true);
  // The refused one was not stored.
  EXPECT_EQ(svc.get("/api/fragments/pending", token).body["fragments"].size(), 3u);
  // Once organising has caught up, it is taken.
  svc.advance_clock(3'600'000);
  for (int i = 0; i < 400 && !svc.get("/api/fragments/pending", token).body["fragments"].empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  svc.advance_clock(3'600'000);  // and the deeper readings queued after it
  int status = 0;
  for (int i = 0; i < 400 && (status = svc.capture(token, "第四条", "b-3").status) == 503; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(status, 201);
}

}  // namespace
}  // namespace qlet::test
