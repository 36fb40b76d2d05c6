// Captures: stored fragments, idempotency on the client's id, limits, deletion.
#include <set>
#include <thread>

#include "service_fixture.h"

namespace qlet::test {
namespace {

// Organising is held back, so fragments stay as the capture stored them.
class Captures : public ::testing::Test {
 protected:
  ServiceProcess svc{{"--process-delay-ms", "3600000"}};
  std::string token = svc.sign_in("cap@example.com");
};

TEST_F(Captures, ACaptureIsStoredAndEchoed) {
  auto res = svc.post("/api/fragments", {{"content", "明天下午三点和老王开会"}, {"channel", "hotkey"},
                                         {"clientId", "c-1"}, {"capturedAt", "2026-12-20T08:30:00.000Z"}},
                      token);
  ASSERT_EQ(res.status, 201) << res.raw;
  const json& f = res.body["fragment"];
  EXPECT_EQ(res.body["duplicate"], false);
  EXPECT_TRUE(res.body.contains("reminder"));
  EXPECT_EQ(f["clientId"], "c-1");
  EXPECT_EQ(f["content"], "明天下午三点和老王开会");
  EXPECT_EQ(f["capturedAt"], "2026-12-20T08:30:00.000Z");
  EXPECT_EQ(f["channel"], "hotkey");
  EXPECT_EQ(f["mediaType"], "text");
  EXPECT_EQ(f["isTruncated"], false);
  EXPECT_EQ(f["originalLength"], 11);
  EXPECT_EQ(f["state"], "processing");
  EXPECT_TRUE(f["tags"].is_array());
  EXPECT_TRUE(f["entityRefs"].is_array());
  EXPECT_FALSE(f["contentHash"].get<std::string>().empty());
  EXPECT_FALSE(f["ingestedAt"].get<std::string>().empty());
  EXPECT_FALSE(f.contains("sourceApp"));

  auto list = svc.get("/api/fragments?limit=2000", token);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0]["id"], f["id"]);
}

TEST_F(Captures, ARetryReturnsTheStoredFragment) {
  auto first = svc.capture(token, "第一次", "c-retry");
  auto retry = svc.capture(token, "第一次（重发）", "c-retry");
  ASSERT_EQ(retry.status, 200);
  EXPECT_EQ(retry.body["duplicate"], true);
  EXPECT_EQ(retry.body["fragment"]["id"], first.body["fragment"]["id"]);
  EXPECT_EQ(retry.body["fragment"]["content"], "第一次");
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 1u);
}

TEST_F(Captures, ConcurrentRetriesStoreOneFragment) {
  constexpr int kThreads = 16;
  std::vector<std::thread> threads;
  std::vector<Response> results(kThreads);
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { results[i] = svc.capture(token, "同时重发", "c-race"); });
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  int created = 0;
  for (const auto& r : results) {
    ASSERT_TRUE(r.status == 200 || r.status == 201) << r.raw;
    created += r.status == 201;
    ids.insert(r.body["fragment"]["id"].get<std::string>());
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 1u);
}

TEST_F(Captures, TheSameClientIdOfAnotherAccountIsAnotherFragment) {
  const std::string other = svc.sign_in("cap2@example.com");
  auto mine = svc.capture(token, "我的", "c-shared");
  auto theirs = svc.capture(other, "他的", "c-shared");
  ASSERT_EQ(theirs.status, 201);
  EXPECT_NE(mine.body["fragment"]["id"], theirs.body["fragment"]["id"]);
}

TEST_F(Captures, LongContentIsTruncatedAndSaysSo) {
  std::string text;
  for (int i = 0; i < 20005; ++i) text += "字";
  auto res = svc.capture(token, text, "c-long");
  ASSERT_EQ(res.status, 201);
  const json& f = res.body["fragment"];
  EXPECT_EQ(f["isTruncated"], true);
  EXPECT_EQ(f["originalLength"], 20005);
  EXPECT_EQ(f["content"].get<std::string>().size(), 20000u * 3);  // cut on a character boundary

  // Nothing is lost: the export carries the whole text.
  json doc = json::parse(svc.get("/api/me/export?format=json", token).body["content"].get<std::string>());
  EXPECT_EQ(doc["fragments"][0]["originalContent"], text);
  EXPECT_NE(svc.get("/api/me/export?format=markdown", token).body["content"].get<std::string>().find(text),
            std::string::npos);
}

TEST_F(Captures, WhatIsKeptOfAHugeCaptureIsBounded) {
  const std::string text(250000, 'x');
  auto res = svc.capture(token, text, "c-huge");
  ASSERT_EQ(res.status, 201);
  EXPECT_EQ(res.body["fragment"]["originalLength"], 250000);
  json doc = json::parse(svc.get("/api/me/export?format=json", token).body["content"].get<std::string>());
  EXPECT_EQ(doc["fragments"][0]["originalContent"], text.substr(0, 200000));
}

TEST_F(Captures, CompressedBodiesAreRefusedUnread) {
  // A gzip stream that would inflate to far more than the request limit is
  // never opened; so is any other encoding.
  for (const char* encoding : {"gzip", "deflate", "br"}) {
    const std::string body = R"({"content":"zip","clientId":"c-zip"})";
    auto res = svc.request("POST", "/api/fragments", json::parse(body), token, {{"Content-Encoding", encoding}});
    EXPECT_EQ(res.status, 415) << encoding;
    EXPECT_EQ(res.header("Cache-Control"), "no-store");
  }
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 0u);
}

TEST_F(Captures, InvalidCapturesAreRejectedAs422) {
  struct Case {
    const char* name;
    json body;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"no content", {{"clientId", "x1"}}, "缺少记录内容"},
      {"content not text", {{"content", 5}, {"clientId", "x2"}}, "缺少记录内容"},
      {"blank content", {{"content", " \n "}, {"clientId", "x3"}}, "内容不能为空"},
      {"bad time", {{"content", "a"}, {"clientId", "x4"}, {"capturedAt", "昨天"}}, "记录时间格式不对"},
      {"no such day", {{"content", "a"}, {"clientId", "x8"}, {"capturedAt", "2026-02-31T10:00:00Z"}}, "记录时间格式不对"},
      {"time without offset", {{"content", "a"}, {"clientId", "x9"}, {"capturedAt", "2026-12-20T10:00:00"}},
       "记录时间格式不对"},
      {"bad channel", {{"content", "a"}, {"clientId", "x5"}, {"channel", "fax"}}, "不支持的记录渠道"},
      {"unknown media", {{"content", "a"}, {"clientId", "x6"}, {"attachments", {"m0000000000000000"}}},
       "图片不存在或已失效，请重新添加"},
      {"attachments not a list", {{"content", "a"}, {"clientId", "x7"}, {"attachments", "m1"}}, "附件格式不对"},
  };
  for (const auto& c : cases) {
    auto res = svc.post("/api/fragments", c.body, token);
    EXPECT_EQ(res.status, 422) << c.name << ": " << res.raw;
    EXPECT_EQ(res.body["error"], c.error) << c.name;
  }
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 0u);
}

TEST_F(Captures, WithoutATokenNothingIsStored) {
  for (const std::string& t : {std::string(), std::string("not-a-token")}) {
    auto res = svc.capture(t, "匿名", "c-anon");
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(res.body["error"], "登录已过期，请重新登录");
  }
}

TEST_F(Captures, DeleteRemovesTheFragmentOnce) {
  const std::string id = svc.capture(token, "删掉我", "c-del").body["fragment"]["id"];
  ASSERT_EQ(svc.del("/api/fragments/" + id, token).status, 200);
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 0u);
  auto again = svc.del("/api/fragments/" + id, token);
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(again.body["error"], "找不到这条碎片");
}

// The send was stored but its answer never arrived; the user deleted the
// fragment; then the outbox retried the same capture.
TEST_F(Captures, ARetryOfADeletedCaptureIsNotStoredAgain) {
  const std::string id = svc.capture(token, "后悔记下的", "c-lost").body["fragment"]["id"];
  ASSERT_EQ(svc.del("/api/fragments/" + id, token).status, 200);
  auto retry = svc.capture(token, "后悔记下的", "c-lost");
  EXPECT_EQ(retry.status, 410);
  EXPECT_EQ(retry.body["error"], "这条记录已经删除了");
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 0u);
  // Another user's capture with the same client id is theirs to keep.
  const std::string other = svc.sign_in("other-deleter@example.com");
  EXPECT_EQ(svc.capture(other, "别人的", "c-lost").status, 201);
}

TEST_F(Captures, AFragmentStillBeingOrganisedCannotBeArchived) {
  const std::string id = svc.capture(token, "还在整理", "c-slow").body["fragment"]["id"];
  auto res = svc.post("/api/fragments/" + id + "/archive", {{"archived", true}}, token);
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.body["error"], "还在整理，整理好了再归档");
}

TEST_F(Captures, ListLimitIsValidatedAndNewestComesFirst) {
  svc.post("/api/fragments", {{"content", "早"}, {"clientId", "o1"}, {"capturedAt", "2026-01-01T00:00:00Z"}}, token);
  svc.post("/api/fragments", {{"content", "晚"}, {"clientId", "o2"}, {"capturedAt", "2026-06-01T00:00:00+08:00"}},
           token);
  auto one = svc.get("/api/fragments?limit=1", token);
  ASSERT_EQ(one.body.size(), 1u);
  EXPECT_EQ(one.body[0]["content"], "晚");
  for (const char* bad : {"0", "abc", "5001", "10x"})
    EXPECT_EQ(svc.get(std::string("/api/fragments?limit=") + bad, token).status, 400) << bad;
}

TEST_F(Captures, AnInjectedStoreFaultAnswers503AndTheRetryWorks) {
  ASSERT_EQ(svc.post("/dev/faults", {{"method", "POST"}, {"path", "/api/fragments"}, {"status", 503}}).status, 200);
  EXPECT_EQ(svc.capture(token, "稍后", "c-fault").status, 503);
  EXPECT_EQ(svc.capture(token, "稍后", "c-fault").status, 201);
}

}  // namespace
}  // namespace qlet::test
