// The account export: every fragment with its topics and memos, in both forms.
#include <chrono>
#include <thread>

#include "service_fixture.h"

namespace qlet::test {
namespace {

using namespace std::chrono_literals;

TEST(Export, BothFormsHoldEveryFragmentWithItsTopicsAndMemos) {
  ServiceProcess svc({"--process-delay-ms", "30", "--deep-delay-ms", "60"});
  const std::string token = svc.sign_in("export@example.com");
  std::vector<std::string> ids;
  for (const std::string text : {"周五和小林开会讨论新版本的排期", "周一和小林再开一次会", "买牛奶和面包"}) {
    auto res = svc.post("/api/fragments",
                        {{"content", text}, {"channel", "hotkey"}, {"clientId", "x-" + std::to_string(ids.size())},
                         {"capturedAt", "2026-12-01T08:00:00.000Z"}},
                        token);
    ASSERT_EQ(res.status, 201) << res.raw;
    ids.push_back(res.body["fragment"]["id"]);
  }
  ASSERT_EQ(svc.post("/api/memos", {{"fragmentId", ids[2]}, {"at", "2026-12-02"}, {"what", "记得去超市"}}, token).status,
            201);
  // Topics grow once the captures are organised: all three, or the topics could grow between the reads below.
  for (int i = 0; i < 200 && !svc.get("/api/fragments/pending", token).body["fragments"].empty(); ++i)
    std::this_thread::sleep_for(50ms);
  const json topics = svc.get("/api/topics", token).body;
  ASSERT_FALSE(topics.empty());

  const std::string md = svc.get("/api/me/export?format=markdown", token).body["content"];
  for (const std::string text : {"周五和小林开会讨论新版本的排期", "周一和小林再开一次会", "买牛奶和面包",
                                 "备忘：记得去超市（2026-12-02）", "## 主题"})
    EXPECT_NE(md.find(text), std::string::npos) << text << "\n" << md;
  for (const auto& t : topics) EXPECT_NE(md.find(t.value("displayName", t.value("name", ""))), std::string::npos) << md;

  json doc = json::parse(svc.get("/api/me/export?format=json", token).body["content"].get<std::string>());
  EXPECT_EQ(doc["fragments"].size(), 3u);
  EXPECT_EQ(doc["topics"].size(), topics.size());
  ASSERT_EQ(doc["memos"].size(), 1u);
  EXPECT_EQ(doc["memos"][0]["fragmentId"], ids[2]);
}

}  // namespace
}  // namespace qlet::test
