// The organising engine over real HTTP: processing to "ready", reminders,
// corrections, topics, folders, entities, digest, insights, memos and comb.
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include "service/civil.h"
#include "service/clock.h"
#include "service/organise/delivery.h"
#include "service/organise/digest.h"
#include "service/organise/records.h"
#include "service_fixture.h"
#include "store/db.h"

namespace qlet::test {
namespace {

using namespace std::chrono_literals;

// ISO time `offset` from now, in UTC.
std::string iso_from_now(std::chrono::seconds offset = 0s) {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + offset);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return buf;
}

// The users' local date (UTC+8) `days` from today.
std::string local_date_from_now(int days) {
  auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + 8h + days * 24h);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

const json* find_by(const json& list, const std::string& key, const json& value) {
  for (const auto& x : list)
    if (x.contains(key) && x[key] == value) return &x;
  return nullptr;
}

bool contains(const json& list, const json& value) { return std::find(list.begin(), list.end(), value) != list.end(); }

class Organise : public ::testing::Test {
 protected:
  explicit Organise(std::vector<std::string> flags = {"--process-delay-ms", "30", "--deep-delay-ms", "60"})
      : svc(std::move(flags)) {}

  std::string add(const std::string& content, const std::string& captured_at = iso_from_now(),
                  const std::string& tok = {}) {
    auto res = svc.post("/api/fragments",
                        {{"content", content}, {"channel", "hotkey"}, {"clientId", "c-" + std::to_string(++seq)},
                         {"capturedAt", captured_at}},
                        tok.empty() ? token : tok);
    EXPECT_EQ(res.status, 201) << res.raw;
    return res.body["fragment"]["id"];
  }

  json fragment(const std::string& id, const std::string& tok = {}) {
    for (const auto& f : svc.get("/api/fragments", tok.empty() ? token : tok).body)
      if (f["id"] == id) return f;
    return nullptr;
  }

  // Polls until the fragment satisfies `done`; fails the test after 10 s.
  template <class Pred>
  json wait_for(const std::string& id, Pred done, const std::string& tok = {}) {
    for (int i = 0; i < 400; ++i) {
      json f = fragment(id, tok);
      if (!f.is_null() && done(f)) return f;
      std::this_thread::sleep_for(25ms);
    }
    ADD_FAILURE() << "fragment " << id << " never got there";
    return fragment(id, tok);
  }
  json ready(const std::string& id, const std::string& tok = {}) {
    return wait_for(id, [](const json& f) { return f["state"] == "ready"; }, tok);
  }
  json deep(const std::string& id) {
    return wait_for(id, [](const json& f) { return f.contains("deep"); });
  }

  json correct(const std::string& id, const json& body, int status = 200) {
    auto res = svc.post("/api/fragments/" + id + "/corrections", body, token);
    EXPECT_EQ(res.status, status) << res.raw;
    return res.body;
  }
  json topics() { return svc.get("/api/topics", token).body; }

  static constexpr organise::delivery::Schedule kMondayMorning{1, 8, 0};
  static constexpr int kUtcOffsetMinutes = organise::kUtcOffsetMinutes;
  int64_t service_now() {
    return civil::parse_iso(svc.post("/dev/clock", {{"advanceMs", 0}}).body["now"].get<std::string>()).value();
  }
  // Moves the service's clock to the default delivery moment that brings the
  // week under way and returns the digest it wrote.
  json delivered() {
    const int64_t now = service_now();
    auto m = organise::delivery::next(kMondayMorning, kUtcOffsetMinutes, now);
    while (organise::delivery::start_ms(civil::add_days(m.week.monday, 7), kUtcOffsetMinutes) <= now)
      m = organise::delivery::next(kMondayMorning, kUtcOffsetMinutes, m.at_ms);
    svc.advance_clock(m.at_ms - now);
    for (int i = 0; i < 400; ++i) {
      json list = svc.get("/api/digests", token).body;
      if (!list.empty() && list[0]["periodStart"] == civil::iso(m.week.monday)) return list[0];
      std::this_thread::sleep_for(25ms);
    }
    ADD_FAILURE() << "no digest for the week of " << civil::iso(m.week.monday);
    return nullptr;
  }
  const json* topic_named(const json& list, const std::string& name) { return find_by(list, "name", name); }

  ServiceProcess svc;
  std::string token = svc.sign_in("org@example.com");
  int seq = 0;
};

TEST_F(Organise, ACaptureGoesFromProcessingToReadyWithItsAnalysis) {
  const std::string id = add("明天下午3点和老王开会讨论需求 #周会");
  json f = ready(id);
  EXPECT_EQ(f["category"], "工作");
  EXPECT_TRUE(contains(f["tags"], "周会")) << f["tags"];
  EXPECT_FALSE(f["entityRefs"].empty());
  EXPECT_EQ(f["title"], "明天下午3点和老王开会讨论需求 #周会");
  EXPECT_FALSE(f["summary"].get<std::string>().empty());
  EXPECT_FALSE(f["formatted"].get<std::string>().empty());
  EXPECT_FALSE(f["contextDesc"].get<std::string>().empty());
  EXPECT_EQ(f["modelVersion"], "rule-engine-v1");
  EXPECT_EQ(f["aiGenerated"], true);
  EXPECT_EQ(f["content"], "明天下午3点和老王开会讨论需求 #周会");  // processing never changes the capture

  json d = deep(id)["deep"];
  EXPECT_EQ(d["nature"], "待办");
  EXPECT_EQ(d["memoSuppressed"], false);
  EXPECT_TRUE(d.contains("style"));
}

TEST_F(Organise, PendingListsWaitingFragmentsAndOffersReminders) {
  const std::string id = add("明天下午3点交周报");
  ready(id);
  json p = svc.get("/api/fragments/pending", token).body;
  EXPECT_TRUE(p["fragments"].empty());
  ASSERT_EQ(p["reminders"].size(), 1u) << p;
  EXPECT_EQ(p["reminders"][0]["fragmentId"], id);
  EXPECT_EQ(p["reminders"][0]["at"], local_date_from_now(1));
  EXPECT_EQ(p["reminders"][0]["confidence"], "high");
  EXPECT_EQ(p["reminders"][0]["what"], "明天下午3点交周报");

  // An answered ask is not offered again.
  correct(id, {{"field", "reminder-reject"}, {"note", "明天下午3点交周报"}});
  EXPECT_TRUE(svc.get("/api/fragments/pending", token).body["reminders"].empty());
}

// Organising waits an hour, which only the service's clock moving on ends.
class SlowOrganise : public Organise {
 protected:
  static constexpr int64_t kDelayMs = 3'600'000;
  SlowOrganise() : Organise({"--process-delay-ms", std::to_string(kDelayMs), "--deep-delay-ms", "60"}) {}
};

TEST_F(SlowOrganise, NearDuplicatesOrganisedInOneBatchShareAMergeGroup) {
  // Both fall due at the same moment, so one batch organises them together;
  // captured at the same moment too, their order is the ids'.
  for (bool same_moment : {false, true}) {
    SCOPED_TRACE(same_moment ? "captured at the same moment" : "captured one after the other");
    const std::string at = iso_from_now();
    const std::string a = add("记得明天下午三点和老王开会讨论预算" + std::to_string(same_moment), at);
    const std::string b = add("记得明天下午三点和老王开会讨论一下预算" + std::to_string(same_moment),
                              same_moment ? at : iso_from_now(1s));
    svc.advance_clock(kDelayMs);
    json fa = ready(a), fb = ready(b);
    ASSERT_TRUE(fb.contains("mergeGroupId"));
    EXPECT_EQ(fa["mergeGroupId"], fb["mergeGroupId"]);
  }
}

TEST_F(SlowOrganise, WaitingFragmentsAreListedAndSurviveARestart) {
  const std::string id = add("下周一和客户开会");
  json p = svc.get("/api/fragments/pending", token).body;
  ASSERT_EQ(p["fragments"].size(), 1u);
  EXPECT_EQ(p["fragments"][0]["id"], id);
  EXPECT_EQ(p["fragments"][0]["state"], "processing");

  // Stopped before the delay ran out: the new process picks the capture up.
  svc.restart();
  svc.advance_clock(kDelayMs);
  json f = ready(id);
  EXPECT_EQ(f["category"], "工作");
}

// Each round claims the next one's batches; a stop between rounds hands
// them back, so the next start takes them at once instead of after the
// 30 s lease.
TEST_F(SlowOrganise, AStopInTheMiddleOfABacklogLeavesNothingClaimed) {
  std::vector<std::string> ids;
  for (int i = 0; i < 400; ++i) ids.push_back(add("晚上跑步 第" + std::to_string(i) + "次"));
  svc.advance_clock(kDelayMs);
  ready(ids.front());
  svc.restart();
  svc.advance_clock(kDelayMs);
  for (const auto& id : ids) ready(id);
  EXPECT_TRUE(svc.get("/api/fragments/pending", token).body["fragments"].empty());
}

// Both passes wait a minute, so the clock decides which fall due together.
class MinuteOrganise : public Organise {
 protected:
  static constexpr int64_t kDelayMs = 60'000;
  MinuteOrganise()
      : Organise({"--process-delay-ms", std::to_string(kDelayMs), "--deep-delay-ms", std::to_string(kDelayMs)}) {}
};

// A round organises one batch and deepens another in one transaction; when
// that fails for one fragment, the deeper readings still go through, and the
// fragment is organised once it can be.
TEST_F(MinuteOrganise, AFragmentThatCannotBeOrganisedHoldsBackNoDeeperReading) {
  if (TestDatabase::postgres()) GTEST_SKIP() << "the fault is an SQLite trigger";
  const std::string a = add("晚上跑步五公里");
  svc.advance_clock(kDelayMs);
  ready(a);
  const std::string p = add("去超市买菜");
  auto db = store::connect(svc.database());
  db->exec(("CREATE TRIGGER refuse BEFORE UPDATE ON fragments WHEN old.id = '" + p +
            "' BEGIN SELECT RAISE(ABORT, 'refused'); END")
               .c_str());
  svc.advance_clock(kDelayMs);  // a's deeper reading and p's organising fall due together
  deep(a);
  EXPECT_EQ(fragment(p)["state"], "processing");
  db->exec("DROP TRIGGER refuse");
  svc.advance_clock(kDelayMs);
  ready(p);
}

TEST_F(Organise, ABurstOfCapturesIsOrganisedCompletely) {
  const char* texts[] = {"和客户开会", "晚上跑步", "去超市买菜", "读到一篇文章", "报销发票"};
  std::vector<std::string> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(add(std::string(texts[i % 5]) + " 第" + std::to_string(i) + "次"));
  for (const auto& id : ids) ready(id);
  int64_t members = 0;
  for (const auto& t : topics()) members += t["memberCount"].get<int64_t>();
  EXPECT_EQ(members, 100);
  EXPECT_TRUE(svc.get("/api/fragments/pending", token).body["fragments"].empty());
  // Organised in batches, each fragment is still counted once in the ledger.
  EXPECT_NE(svc.get("/api/usage", token).body["lastBatchLog"].get<std::string>().find("整理 100 次"), std::string::npos);
}

TEST_F(Organise, NearDuplicatesShareAMergeGroup) {
  const std::string a = add("记得明天下午三点和老王开会讨论预算");
  ready(a);
  const std::string b = add("记得明天下午三点和老王开会讨论一下预算");
  const std::string c = add("周末去爬山");
  json fb = ready(b), fc = ready(c);
  json fa = fragment(a);
  ASSERT_TRUE(fb.contains("mergeGroupId"));
  EXPECT_EQ(fa["mergeGroupId"], fb["mergeGroupId"]);
  EXPECT_FALSE(fc.contains("mergeGroupId"));
}

// Earlier fragments' texts are kept between batches for comparing: one
// organised batches ago is still found, one deleted since is not.
TEST_F(Organise, NearDuplicatesAreFoundAmongEarlierBatchesButNotAmongDeletedFragments) {
  struct Case {
    const char* name;
    std::string first, later;
    bool delete_first;
  };
  const Case cases[] = {
      {"kept", "周五之前把季度报告的图表全部重新画一遍", "周五之前把季度报告的图表全部重新画一下", false},
      {"deleted", "下个月去杭州看望外婆顺便买点龙井茶", "下个月去杭州看望外婆顺便买一点龙井茶", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = add(c.first);
    ready(first);
    // Another batch in between, which already compares with the first.
    ready(add(std::string("晚上跑步五公里 ") + c.name));
    if (c.delete_first) {
      ASSERT_EQ(svc.del("/api/fragments/" + first, token).status, 200);
    }
    json later = ready(add(c.later));
    if (c.delete_first) {
      EXPECT_FALSE(later.contains("mergeGroupId")) << later;
    } else {
      ASSERT_TRUE(later.contains("mergeGroupId")) << later;
      EXPECT_EQ(later["mergeGroupId"], fragment(first)["mergeGroupId"]);
    }
  }
}

// A tag the user already has, from organising or from their own edits, is
// given again in their spelling.
TEST_F(Organise, ATagTheUserHasIsReusedInTheirSpelling) {
  const std::string edited = add("整理了一下这周的会议记录");
  ready(edited);
  correct(edited, {{"field", "tag-add"}, {"newValue", "OKR复盘"}});
  struct Case {
    std::string first, later, tag;
  };
  const Case cases[] = {
      {"#Kindle 新买的电子书阅读器", "昨晚用kindle看完了一本小说", "Kindle"},
      {"", "周末要准备okr复盘的材料", "OKR复盘"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    if (!c.first.empty()) {
      ASSERT_TRUE(contains(ready(add(c.first))["tags"], c.tag));
    }
    json later = ready(add(c.later));
    EXPECT_TRUE(contains(later["tags"], c.tag)) << later["tags"];
  }
}

TEST_F(Organise, ASplitMergeGroupGivesEachMemberItsOwnGroupForGood) {
  const std::string a = add("记得明天下午三点和老王开会讨论预算");
  ready(a);
  const std::string b = add("记得明天下午三点和老王开会讨论一下预算");
  ready(b);
  ASSERT_EQ(fragment(a)["mergeGroupId"], fragment(b)["mergeGroupId"]);

  auto res = svc.post("/api/fragments/" + b + "/split", json::object(), token);
  ASSERT_EQ(res.status, 200) << res.raw;
  ASSERT_EQ(res.body["fragments"].size(), 2u);
  json fa = fragment(a), fb = fragment(b);
  EXPECT_NE(fa["mergeGroupId"], fb["mergeGroupId"]);
  for (const auto& member : res.body["fragments"]) EXPECT_EQ(member["mergeGroupId"], fragment(member["id"])["mergeGroupId"]);

  // A later near-duplicate of both joins one of them, never both together.
  const std::string c = add("记得明天下午三点和老王开会讨论下预算");
  json fc = ready(c);
  fa = fragment(a);
  fb = fragment(b);
  EXPECT_NE(fa["mergeGroupId"], fb["mergeGroupId"]);
  EXPECT_TRUE(fc["mergeGroupId"] == fa["mergeGroupId"] || fc["mergeGroupId"] == fb["mergeGroupId"]) << fc;

  // The change reaches the other devices through delta sync.
  json seen;
  const json delta = svc.get("/api/sync?since=1", token).body;
  for (const auto& put : delta["puts"])
    if (put["id"] == a) seen = put["mergeGroupId"];
  EXPECT_EQ(seen, fa["mergeGroupId"]);
}

TEST_F(Organise, SplittingRefusesAFragmentWithoutGroupOrOfAnotherUser) {
  const std::string alone = add("周末去爬山");
  ready(alone);
  auto none = svc.post("/api/fragments/" + alone + "/split", json::object(), token);
  EXPECT_EQ(none.status, 409);
  EXPECT_EQ(none.body["error"], "这条没有和别的碎片合并");
  const std::string other = svc.sign_in("someone-else@example.com");
  EXPECT_EQ(svc.post("/api/fragments/" + alone + "/split", json::object(), other).status, 404);
}

TEST_F(Organise, ArchivingChangesTheStateBothWaysAndKeepsTheTopic) {
  const std::string id = add("明天下午3点和老王开会讨论需求");
  ready(id);
  const int64_t rev = svc.get("/api/sync?since=0", token).body["rev"];

  auto archived = svc.post("/api/fragments/" + id + "/archive", {{"archived", true}}, token);
  ASSERT_EQ(archived.status, 200) << archived.raw;
  EXPECT_EQ(archived.body["fragment"]["state"], "archived");
  auto delta = svc.get("/api/sync?since=" + std::to_string(rev), token).body;
  ASSERT_EQ(delta["puts"].size(), 1u);
  EXPECT_EQ(delta["puts"][0]["state"], "archived");

  // Archived, it still counts in its topic.
  const std::string category = archived.body["fragment"]["category"];
  const json list = topics();
  const json* t = topic_named(list, category);
  ASSERT_NE(t, nullptr) << category;
  EXPECT_EQ((*t)["memberCount"], 1);

  auto back = svc.post("/api/fragments/" + id + "/archive", {{"archived", false}}, token);
  EXPECT_EQ(back.body["fragment"]["state"], "ready");
  EXPECT_EQ(fragment(id)["state"], "ready");

  for (const json& bad : {json::object(), json{{"archived", "yes"}}})
    EXPECT_EQ(svc.post("/api/fragments/" + id + "/archive", bad, token).status, 400) << bad;
  EXPECT_EQ(svc.post("/api/fragments/nope/archive", {{"archived", true}}, token).status, 404);
  const std::string other = svc.sign_in("other-archiver@example.com");
  EXPECT_EQ(svc.post("/api/fragments/" + id + "/archive", {{"archived", true}}, other).status, 404);
}

TEST_F(Organise, CategoryCorrectionsMoveTheFragmentAndTeachTheRules) {
  const std::string id = add("晚上练习吉他半小时");
  EXPECT_EQ(ready(id)["category"], "学习");
  json res = correct(id, {{"field", "category"}, {"oldValue", "学习"}, {"newValue", " 爱好 "}});
  EXPECT_EQ(res["fragment"]["category"], "爱好");

  json list = topics();
  ASSERT_TRUE(topic_named(list, "爱好"));
  EXPECT_EQ((*topic_named(list, "爱好"))["memberCount"], 1);
  const json* old = topic_named(list, "学习");
  ASSERT_TRUE(old);
  EXPECT_EQ((*old)["memberCount"], 0);
  EXPECT_EQ((*old)["events"].back()["type"], "died");

  // The next capture with the same words lands where the user put the first.
  EXPECT_EQ(ready(add("周末练习吉他"))["category"], "爱好");
  // Words the built-in rules own are not taken over by one correction.
  EXPECT_EQ(ready(add("练习英语口语"))["category"], "学习");
}

TEST_F(Organise, EnglishCorrectionsTeachTheRulesForEnglishAndMixedNotes) {
  const std::string id = add("Ukulele practice tonight");
  EXPECT_EQ(ready(id)["category"], "学习");
  correct(id, {{"field", "category"}, {"oldValue", "学习"}, {"newValue", "爱好"}});
  // The learnt word counts in its plural and inside a Chinese note.
  EXPECT_EQ(ready(add("Restrung both ukuleles"))["category"], "爱好");
  EXPECT_EQ(ready(add("周末 ukulele 弹一下"))["category"], "爱好");
  // "practice" belongs to the built-in rules and stays with them.
  EXPECT_EQ(ready(add("Practice English speaking"))["category"], "学习");
  // Only the thing is learnt, not the adverb or verb around it.
  const std::string banjo = add("Finally restrung the banjo");
  ready(banjo);
  correct(banjo, {{"field", "category"}, {"newValue", "爱好"}});
  EXPECT_EQ(ready(add("Banjo night at the pub"))["category"], "爱好");
  EXPECT_EQ(ready(add("Finally booked the hotel"))["category"], "旅行");
}

TEST_F(Organise, TagSummaryAndEntityCorrections) {
  const std::string id = add("和老王聊了新版本的排期");
  json f = ready(id);
  json after = correct(id, {{"field", "tag-add"}, {"newValue", " 排期 "}})["fragment"];
  EXPECT_TRUE(contains(after["tags"], "排期"));
  after = correct(id, {{"field", "tag-remove"}, {"oldValue", "排期"}})["fragment"];
  EXPECT_FALSE(contains(after["tags"], "排期"));
  after = correct(id, {{"field", "summary"}, {"newValue", "  和老王对排期  "}})["fragment"];
  EXPECT_EQ(after["summary"], "和老王对排期");
  ASSERT_FALSE(f["entityRefs"].empty());
  after = correct(id, {{"field", "entity-remove"}, {"oldValue", "老王"}})["fragment"];
  EXPECT_TRUE(after["entityRefs"].empty()) << after["entityRefs"];
  // The rejected name is not extracted again.
  EXPECT_TRUE(ready(add("老王又来问排期"))["entityRefs"].empty());
}

// The index rows the collections count from hold what each fragment's own
// stored fields say, read out of its JSON here, through organising, deeper
// reading and corrections of category and tags.
TEST_F(Organise, TheEngineIndexFollowsTheStoredFields) {
  const std::string work = add("明天下午3点和老王开会讨论需求 #周会");
  const std::string mood = add("好累，压力好大，又失眠了");
  const std::string plain = add("Call Sarah tomorrow at 3pm about Project Apollo");
  for (const auto& id : {work, mood, plain}) deep(id);
  correct(work, {{"field", "category"}, {"newValue", "爱好"}});
  correct(work, {{"field", "tag-add"}, {"newValue", "排期"}});
  correct(mood, {{"field", "tag-remove"}, {"oldValue", ready(mood)["tags"][0]}});

  auto db = store::connect_read_only(svc.database());
  auto rows = [&](const char* sql, int columns) {
    std::vector<std::string> out;
    auto s = db->query(sql);
    while (s.next()) {
      std::string line;
      for (int i = 0; i < columns; ++i) line += (s.is_null(i) ? std::string("null") : s.text(i)) + "|";
      out.push_back(line);
    }
    return out;
  };
  const auto index = rows(
      "SELECT fragment_id, user_id, category, captured_ms, captured_at, title, round(mood_v * 1000), "
      "round(mood_a * 1000), mood_hits FROM org_index ORDER BY fragment_id",
      9);
  const auto expected_index = rows(
      "SELECT id, user_id, coalesce(json_extract(derived, '$.category'), ''), captured_ms, captured_at, "
      "coalesce(json_extract(derived, '$.title'), ''), "
      "round(CAST(json_extract(derived, '$.mood.v') AS DOUBLE PRECISION) * 1000), "
      "round(CAST(json_extract(derived, '$.mood.a') AS DOUBLE PRECISION) * 1000), "
      "coalesce(CAST(json_extract(derived, '$.mood.hits') AS BIGINT), 0) FROM fragments ORDER BY id",
      9);
  EXPECT_EQ(index, expected_index);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_NE(index[0], index[1]);

  const auto tags = rows(
      "SELECT fragment_id, tag, position, category, captured_ms, user_id FROM org_tags ORDER BY fragment_id, position",
      6);
  const auto expected_tags = rows(
      "SELECT f.id, j.value, j.key, coalesce(json_extract(f.derived, '$.category'), ''), f.captured_ms, f.user_id "
      "FROM fragments f, json_each(f.derived, '$.tags') j ORDER BY f.id, j.key",
      6);
  EXPECT_EQ(tags, expected_tags);
  EXPECT_GE(tags.size(), 4u);
}

TEST_F(Organise, BadCorrectionsAreRefused) {
  const std::string id = add("随手一记");
  ready(id);
  struct Case {
    json body;
    int status;
  } cases[] = {
      {{{"field", "nonsense"}}, 400},
      {{{"oldValue", "x"}}, 400},
      {{{"field", "category"}, {"newValue", "   "}}, 400},
      {{{"field", "summary"}, {"newValue", 5}}, 400},
      {{{"field", "tag-add"}, {"newValue", std::string(30, 'x')}}, 400},
  };
  for (const auto& c : cases) correct(id, c.body, c.status);
  correct("f-missing", {{"field", "summary"}, {"newValue", "x"}}, 404);
}

TEST_F(Organise, TopicRenameIsFollowedByFragmentsAndCanBeUndone) {
  const std::string a = add("下午和客户开会");
  ready(a);
  json t = *topic_named(topics(), "工作");
  const std::string tid = t["id"];
  EXPECT_EQ(t["events"][0]["type"], "born");
  EXPECT_EQ(t["mountedFolderId"], "c-work");

  ASSERT_EQ(svc.post("/api/topics/" + tid + "/rename", {{"name", "职场"}}, token).status, 200);
  EXPECT_EQ(fragment(a)["category"], "职场");
  json renamed = *find_by(topics(), "id", tid);
  EXPECT_EQ(renamed["name"], "职场");
  EXPECT_EQ(renamed["nameUserEdited"], true);
  const json& ev = renamed["events"].back();
  EXPECT_EQ(ev["type"], "renamed");
  EXPECT_EQ(ev["prevName"], "工作");
  EXPECT_EQ(ev["newName"], "职场");
  EXPECT_EQ(ev["undoable"], true);
  // New captures of the same rule join the renamed topic.
  EXPECT_EQ(ready(add("周报要交给老板"))["category"], "职场");

  const int index = static_cast<int>(renamed["events"].size()) - 1;
  ASSERT_EQ(svc.post("/api/topics/" + tid + "/undo", {{"eventIndex", index}}, token).status, 200);
  EXPECT_EQ(fragment(a)["category"], "工作");
  json back = *find_by(topics(), "id", tid);
  EXPECT_EQ(back["name"], "工作");
  EXPECT_EQ(back["memberCount"], 2);
  EXPECT_EQ(back["events"][index]["undoable"], false);
  // Undoing twice, or undoing a birth, is refused.
  EXPECT_EQ(svc.post("/api/topics/" + tid + "/undo", {{"eventIndex", index}}, token).status, 409);
  EXPECT_EQ(svc.post("/api/topics/" + tid + "/undo", {{"eventIndex", 0}}, token).status, 409);
  EXPECT_EQ(svc.post("/api/topics/" + tid + "/undo", {{"eventIndex", 99}}, token).status, 400);
}

TEST_F(Organise, TopicRenameRefusesBadNames) {
  ready(add("下午和客户开会"));
  ready(add("晚上去跑步"));
  json list = topics();
  const std::string work = (*topic_named(list, "工作"))["id"];
  EXPECT_EQ(svc.post("/api/topics/" + work + "/rename", {{"name", "  "}}, token).status, 400);
  EXPECT_EQ(svc.post("/api/topics/" + work + "/rename", {{"name", "健康"}}, token).status, 409);
  EXPECT_EQ(svc.post("/api/topics/" + work + "/rename", json::object(), token).status, 400);
  EXPECT_EQ(svc.post("/api/topics/t-missing/rename", {{"name", "x"}}, token).status, 404);
}

TEST_F(Organise, MergeMovesFragmentsAndUndoSplitsThemBack) {
  const std::string w = add("下午和客户开会");
  const std::string h = add("晚上去跑步");
  ready(w);
  ready(h);
  json list = topics();
  const std::string work = (*topic_named(list, "工作"))["id"], health = (*topic_named(list, "健康"))["id"];
  EXPECT_EQ(svc.post("/api/topics/" + health + "/merge", {{"intoId", health}}, token).status, 400);
  ASSERT_EQ(svc.post("/api/topics/" + health + "/merge", {{"intoId", work}}, token).status, 200);

  EXPECT_EQ(fragment(h)["category"], "工作");
  list = topics();
  EXPECT_FALSE(find_by(list, "id", health));
  json target = *find_by(list, "id", work);
  EXPECT_EQ(target["memberCount"], 2);
  const json& merged = target["events"].back();
  EXPECT_EQ(merged["type"], "merged");
  EXPECT_EQ(merged["movedCount"], 1);
  EXPECT_EQ(merged["relatedTopicIds"], json::array({health}));
  EXPECT_FALSE(merged.contains("_moved"));  // bookkeeping stays inside the service
  // A capture for the merged-away rule goes to the target.
  const std::string later = add("明早跑步五公里");
  EXPECT_EQ(ready(later)["category"], "工作");

  const int index = static_cast<int>(target["events"].size()) - 1;
  ASSERT_EQ(svc.post("/api/topics/" + work + "/undo", {{"eventIndex", index}}, token).status, 200);
  EXPECT_EQ(fragment(h)["category"], "健康");
  EXPECT_EQ(fragment(later)["category"], "工作");  // only what the merge moved goes back
  list = topics();
  ASSERT_TRUE(find_by(list, "id", health));
  EXPECT_EQ((*find_by(list, "id", work))["events"].back()["type"], "split");
}

TEST_F(Organise, WeeklyBriefCitesTheTopicsFragments) {
  std::vector<std::string> ids;
  for (const char* text : {"和客户开会对需求", "客户要改方案", "周报写完交给老板"}) ids.push_back(add(text));
  for (const auto& id : ids) ready(id);
  json t = *topic_named(topics(), "工作");
  ASSERT_TRUE(t.contains("brief")) << t;
  const json& sentences = t["brief"]["sentences"];
  ASSERT_FALSE(sentences.empty());
  for (const auto& s : sentences)
    for (const auto& fid : s["fragIds"]) EXPECT_TRUE(contains(json(ids), fid)) << fid;

  // A week without three fragments has none.
  const std::string tid = t["id"];
  auto other = svc.get("/api/topics/" + tid + "/brief?week=2020-W01", token);
  ASSERT_EQ(other.status, 200);
  EXPECT_TRUE(other.body["brief"].is_null());
  EXPECT_EQ(other.body["pending"], false);
  EXPECT_EQ(svc.get("/api/topics/" + tid + "/brief?week=soon", token).status, 400);
}

TEST_F(Organise, FoldersHoldTheTopicsAndLearnFromUse) {
  ready(add("下午和客户开会"));
  json folders = svc.get("/api/folders", token).body;
  int drawers = 0;
  for (const auto& f : folders) drawers += f["depth"] == 1;
  EXPECT_EQ(drawers, 4);
  const json* work = find_by(folders, "id", "c-work");
  ASSERT_TRUE(work);
  EXPECT_EQ((*work)["depth"], 2);
  EXPECT_EQ((*work)["parentId"], "d-work");
  EXPECT_EQ((*work)["recursiveCount"], 1);
  EXPECT_TRUE(contains((*work)["topicNames"], "工作"));
  EXPECT_EQ((*find_by(folders, "id", "d-work"))["recursiveCount"], 1);

  ASSERT_EQ(svc.post("/api/folders/d-life/usage", {{"kind", "view"}}, token).status, 200);
  ASSERT_EQ(svc.post("/api/folders/c-health/usage", {{"kind", "open"}}, token).status, 200);
  folders = svc.get("/api/folders", token).body;
  EXPECT_GT((*find_by(folders, "id", "d-life"))["usageScore"].get<double>(), 0.9);
  EXPECT_GT((*find_by(folders, "id", "c-health"))["usageScore"].get<double>(),
            (*find_by(folders, "id", "d-life"))["usageScore"].get<double>());
  EXPECT_EQ((*find_by(folders, "id", "d-work"))["usageScore"], 0);
  EXPECT_EQ(svc.post("/api/folders/d-life/usage", {{"kind", "stare"}}, token).status, 400);
  EXPECT_EQ(svc.post("/api/folders/nope/usage", {{"kind", "view"}}, token).status, 404);
}

TEST_F(Organise, EntitiesGrowFromRepeatedMentionsAndHaveAHistory) {
  const std::string a = add("和老王吃饭", iso_from_now(-40 * 24h));
  const std::string b = add("老王推荐了一本书", iso_from_now(-39 * 24h));
  ready(a);
  ready(b);
  EXPECT_TRUE(svc.get("/api/entities", token).body.empty());  // two mentions are not enough
  const std::string c = add("老王说下周再聚", iso_from_now(-1 * 24h));
  ready(c);
  json list = svc.get("/api/entities", token).body;
  const json* wang = find_by(list, "displayName", "老王");
  ASSERT_TRUE(wang) << list;
  EXPECT_EQ((*wang)["type"], "person");
  EXPECT_EQ((*wang)["mentionCount"], 3);
  EXPECT_TRUE(contains(fragment(c)["entityRefs"], (*wang)["id"]));

  auto h = svc.get("/api/entities/" + (*wang)["id"].get<std::string>() + "/history", token);
  ASSERT_EQ(h.status, 200);
  ASSERT_EQ(h.body["gaps"].size(), 1u);
  EXPECT_EQ(h.body["gaps"][0]["userTotalRecords"], 0);
  ASSERT_EQ(h.body["phases"].size(), 2u);
  EXPECT_TRUE(contains(h.body["phases"][0]["overviewSentences"][0]["sourceFragIds"], a));
  EXPECT_EQ(h.body["modelVersion"], "rule-engine-v1");
  EXPECT_EQ(svc.get("/api/entities/e-missing/history", token).status, 404);

  // Deleting a mention brings the count down.
  ASSERT_EQ(svc.del("/api/fragments/" + c, token).status, 200);
  EXPECT_TRUE(svc.get("/api/entities", token).body.empty());
}

TEST_F(Organise, MergeQuestionsAreAnsweredOnceAndForAll) {
  // 老王 grows into an entity; 王总 and 小王 may be the same person.
  for (int day : {3, 2, 1}) ready(add("和老王对了一下排期", iso_from_now(-day * 24h)));
  const std::string boss = add("王总说预算要砍", iso_from_now(-2 * 24h));
  ready(boss);
  ready(add("小王请假了", iso_from_now(-1 * 24h)));
  auto wang = [&] { return *find_by(svc.get("/api/entities", token).body, "displayName", "老王"); };
  auto asked = [&] {
    std::vector<std::string> names;
    const json entity = wang();
    for (const auto& q : entity["pendingMergeCandidates"]) names.push_back(q["name"]);
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string id = wang()["id"];
  ASSERT_EQ(asked(), (std::vector<std::string>{"小王", "王总"}));

  // Errors: no name, an unknown entity, an unknown candidate.
  EXPECT_EQ(svc.post("/api/entities/" + id + "/merge", json::object(), token).status, 400);
  EXPECT_EQ(svc.post("/api/entities/e-missing/merge", {{"name", "王总"}}, token).status, 404);
  EXPECT_EQ(svc.post("/api/entities/" + id + "/distinct", {{"name", "张三"}}, token).status, 404);

  // "不是": the question is gone and stays gone.
  ASSERT_EQ(svc.post("/api/entities/" + id + "/distinct", {{"name", "小王"}}, token).status, 200);
  EXPECT_EQ(asked(), (std::vector<std::string>{"王总"}));
  ready(add("小王又请假了"));
  EXPECT_EQ(asked(), (std::vector<std::string>{"王总"}));

  // "是，合并": 王总's mentions count for 老王, in the list and in the fragments, now and later.
  ASSERT_EQ(svc.post("/api/entities/" + id + "/merge", {{"name", "王总"}}, token).status, 200);
  EXPECT_TRUE(asked().empty());
  EXPECT_EQ(wang()["mentionCount"], 4);
  EXPECT_TRUE(contains(wang()["aliases"], "王总"));
  EXPECT_EQ(fragment(boss)["entityRefs"], json::array({id}));
  const std::string later = add("王总和老王一起来了");
  EXPECT_EQ(ready(later)["entityRefs"], json::array({id}));
  EXPECT_EQ(wang()["mentionCount"], 5);
  EXPECT_TRUE(asked().empty());
  auto h = svc.get("/api/entities/" + id + "/history", token);
  ASSERT_EQ(h.status, 200);
  EXPECT_TRUE(contains(h.body["phases"].back()["overviewSentences"][0]["sourceFragIds"], boss)) << h.body;
}

TEST_F(Organise, MemosAreCreatedListedAndRemoved) {
  const std::string id = add("明天交报告");
  auto made = svc.post("/api/memos", {{"fragmentId", id}, {"at", "2026-12-31"}, {"what", "交报告"}}, token);
  ASSERT_EQ(made.status, 201) << made.raw;
  EXPECT_EQ(made.body["fragmentId"], id);
  EXPECT_EQ(made.body["at"], "2026-12-31");
  auto bare = svc.post("/api/memos", {{"fragmentId", id}, {"at", nullptr}, {"what", "再看一眼"}}, token);
  ASSERT_EQ(bare.status, 201);
  EXPECT_TRUE(bare.body["at"].is_null());
  EXPECT_EQ(svc.get("/api/memos", token).body.size(), 2u);

  struct Case {
    json body;
    int status;
  } bad[] = {
      {{{"fragmentId", id}, {"what", "  "}}, 400},
      {{{"fragmentId", id}, {"at", "12/31"}, {"what", "x"}}, 400},
      {{{"fragmentId", "f-missing"}, {"what", "x"}}, 404},
      {{{"what", 3}}, 400},
  };
  for (const auto& c : bad) EXPECT_EQ(svc.post("/api/memos", c.body, token).status, c.status) << c.body;

  EXPECT_EQ(svc.del("/api/memos/" + made.body["id"].get<std::string>(), token).status, 200);
  EXPECT_EQ(svc.del("/api/memos/" + made.body["id"].get<std::string>(), token).status, 404);
  // Deleting the fragment takes its memos with it.
  ASSERT_EQ(svc.del("/api/fragments/" + id, token).status, 200);
  EXPECT_TRUE(svc.get("/api/memos", token).body.empty());
}

TEST_F(Organise, DigestSummarisesTheWeekWithAMood) {
  std::vector<std::string> ids;
  for (const char* text : {"今天好开心，项目上线成功了", "和客户开会很顺利", "晚上跑步，很放松"}) ids.push_back(add(text));
  for (const auto& id : ids) ready(id);
  EXPECT_TRUE(svc.get("/api/digests", token).body.empty());  // not before its delivery time
  const json d = delivered();
  ASSERT_FALSE(d.is_null());
  EXPECT_FALSE(d["id"].get<std::string>().empty());
  EXPECT_LE(d["periodStart"].get<std::string>(), local_date_from_now(0));
  EXPECT_GE(d["periodEnd"].get<std::string>(), local_date_from_now(0));
  EXPECT_EQ(d["statsSummary"]["total"], 3);
  EXPECT_EQ(d["statsSummary"]["byCategory"]["工作"], 2);
  EXPECT_GT(d["moodCoord"]["v"].get<double>(), 0.6);
  EXPECT_GT(d["moodCoord"]["confidence"].get<double>(), 0);
  ASSERT_FALSE(d["entries"].empty());
  for (const auto& e : d["entries"]) {
    EXPECT_FALSE(e["responseOptions"].empty());
    EXPECT_EQ(e["consumed"], false);
    for (const auto& fid : e["sourceFragIds"]) EXPECT_TRUE(contains(json(ids), fid));
  }
}

TEST_F(Organise, DigestAnswersAreKeptAndTravelWithDeltaSync) {
  for (const char* text : {"和客户开会很顺利", "需求评审", "晚上跑步，很放松"}) ready(add(text));
  json d = delivered();
  const std::string digest_id = d["id"];
  const json entry = d["entries"].at(0);
  const std::string entry_id = entry["id"];
  const std::string option = entry["responseOptions"].at(1);
  const int64_t rev = svc.get("/api/sync?since=0", token).body["rev"];

  std::string other = svc.sign_in("other@example.com");
  struct Case {
    const char* what;
    std::string digest;
    json body;
    std::string tok;
    int status;
  } bad[] = {
      {"not one of the options", digest_id, {{"entryId", entry_id}, {"response", "随便说说"}}, token, 400},
      {"no entry", digest_id, {{"response", option}}, token, 400},
      {"unknown entry", digest_id, {{"entryId", "cat:没有"}, {"response", option}}, token, 404},
      {"unknown digest", "dg-1999-01-04", {{"entryId", entry_id}, {"response", option}}, token, 404},
      {"someone else's digest", digest_id, {{"entryId", entry_id}, {"response", option}}, other, 404},
  };
  for (const auto& c : bad)
    EXPECT_EQ(svc.post("/api/digests/" + c.digest + "/responses", c.body, c.tok).status, c.status) << c.what;
  EXPECT_EQ(svc.get("/api/digests", token).body.at(0)["entries"].at(0)["consumed"], false);

  auto ok = svc.post("/api/digests/" + digest_id + "/responses", {{"entryId", entry_id}, {"response", option}}, token);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  json again = svc.get("/api/digests", token).body.at(0);
  const json* answered = find_by(again["entries"], "id", entry_id);
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ((*answered)["consumed"], true);
  EXPECT_EQ((*answered)["currentResponse"], option);
  for (const auto& e : again["entries"]) {
    if (e["id"] != entry_id) {
      EXPECT_EQ(e["consumed"], false) << e;
    }
  }

  // The answer reaches the client's next delta, and stays as later captures come.
  json delta = svc.get("/api/sync?since=" + std::to_string(rev), token).body;
  ASSERT_TRUE(delta["colls"].contains("digests")) << delta;
  EXPECT_EQ(find_by(delta["colls"]["digests"][0]["entries"], "id", entry_id)->at("consumed"), true);
  ready(add("下午又和客户开会"));
  EXPECT_EQ(find_by(svc.get("/api/digests", token).body.at(0)["entries"], "id", entry_id)->at("currentResponse"), option);
}

TEST_F(Organise, StoppingTheWeeklyDigestKeepsWhatWasWrittenAndWritesNoMore) {
  ready(add("和客户开会很顺利"));
  json written = delivered();
  EXPECT_EQ(written["subscribed"], true);
  auto off = svc.post("/api/digests/subscription", {{"enabled", false}}, token);
  ASSERT_EQ(off.status, 200) << off.raw;
  EXPECT_EQ(off.body["enabled"], false);

  // The next week's moment passes: the digest already written stays, alone.
  ready(add("下周一和客户开会", iso_from_now(std::chrono::hours(24 * 7))));
  const int64_t now = service_now();
  svc.advance_clock(organise::delivery::next(kMondayMorning, kUtcOffsetMinutes, now).at_ms - now);
  json list = svc.get("/api/digests", token).body;
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["periodStart"], written["periodStart"]);
  EXPECT_EQ(list[0]["subscribed"], false);
}

TEST_F(Organise, InsightsStayOffUntilSwitchedOn) {
  json off = svc.get("/api/insights", token).body;
  EXPECT_EQ(off["enabled"], false);
  EXPECT_TRUE(off["items"].empty());
  auto on = svc.post("/api/insights/toggle", {{"enabled", true}}, token);
  ASSERT_EQ(on.status, 200);
  EXPECT_TRUE(on.body["items"].is_array());
  EXPECT_EQ(svc.get("/api/insights", token).body["enabled"], true);
  EXPECT_EQ(svc.post("/api/insights/toggle", {{"enabled", "yes"}}, token).status, 400);
}

// Noon (Beijing) on the 10th of last month.
std::string last_month_iso() {
  std::string today = local_date_from_now(0);
  int y = std::stoi(today.substr(0, 4)), m = std::stoi(today.substr(5, 2)) - 1;
  if (m == 0) m = 12, --y;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-10T12:00:00+08:00", y, m);
  return buf;
}

TEST_F(Organise, InsightsCompareThisMonthWithTheLast) {
  ready(add("和客户开会", last_month_iso()));
  std::vector<std::string> now;
  for (const char* text : {"和客户开会", "需求评审", "周报交给老板"}) now.push_back(add(text));
  for (const auto& id : now) ready(id);
  json res = svc.post("/api/insights/toggle", {{"enabled", true}}, token).body;
  ASSERT_GE(res["items"].size(), 2u) << res;
  for (const auto& item : res["items"]) {
    EXPECT_FALSE(item["body"].get<std::string>().empty());
    EXPECT_LT(item["compareWindow"]["start"].get<std::string>(), item["compareWindow"]["end"].get<std::string>());
    for (const auto& fid : item["sourceFragIds"]) EXPECT_TRUE(contains(json(now), fid)) << fid;
  }
  // Switched off again, nothing is produced.
  EXPECT_TRUE(svc.post("/api/insights/toggle", {{"enabled", false}}, token).body["items"].empty());
}

TEST_F(Organise, AWeekWithoutFeelingsHasANeutralMood) {
  ready(add("周报写完了"));
  json d = delivered();
  EXPECT_EQ(d["moodCoord"]["confidence"], 0);
  EXPECT_EQ(d["moodCoord"]["v"], 0.5);
  EXPECT_EQ(d["moodCoord"]["a"], 0.5);
}

TEST_F(Organise, UsageLedgerCountsProcessing) {
  const std::string id = add("随手一记");
  ready(id);
  deep(id);
  json u = svc.get("/api/usage", token).body;
  EXPECT_EQ(u["byTask"].size(), 2u) << u;
  EXPECT_EQ(u["throttled"], false);
  EXPECT_GT(u["limit"].get<double>(), 0);
  EXPECT_FALSE(u["lastBatchLog"].get<std::string>().empty());
}

TEST_F(Organise, CombPilesAndThoughts) {
  const std::string id = add("先把需求拆开，再排优先级");
  const std::string base = "/api/fragments/" + id + "/comb";
  EXPECT_TRUE(svc.get(base, token).body["items"].empty());
  auto quoted = svc.post(base, {{"quoteStart", 0}, {"quoteEnd", 6}, {"quoteText", "先把需求拆开"}}, token);
  ASSERT_EQ(quoted.status, 201) << quoted.raw;
  EXPECT_EQ(quoted.body["status"], "todo");
  auto free = svc.post(base, {{"free", true}, {"title", "这个方向关于…"}}, token);
  ASSERT_EQ(free.status, 201);
  EXPECT_EQ(free.body["free"], true);
  const std::string item = quoted.body["id"];

  struct Case {
    json body;
    int status;
  } bad[] = {
      {{{"quoteStart", 5}, {"quoteEnd", 5}, {"quoteText", "x"}}, 400},
      {{{"quoteStart", 0}, {"quoteEnd", 999}, {"quoteText", "x"}}, 400},
      {{{"quoteStart", 0}, {"quoteEnd", 2}, {"quoteText", std::string(601, 'x')}}, 400},
      {{{"free", true}, {"title", ""}}, 400},
  };
  for (const auto& c : bad) EXPECT_EQ(svc.post(base, c.body, token).status, c.status) << c.body;

  EXPECT_EQ(svc.post(base + "/" + item, {{"status", "thinking"}}, token).status, 200);
  EXPECT_EQ(svc.post(base + "/" + item, {{"status", "maybe"}}, token).status, 400);
  EXPECT_EQ(svc.post(base + "/" + item, {{"spawned", true}}, token).status, 200);
  auto thought = svc.post(base + "/" + item + "/thoughts", {{"who", "风险"}, {"txt", " 排期太紧 "}}, token);
  ASSERT_EQ(thought.status, 201);
  EXPECT_EQ(thought.body["txt"], "排期太紧");
  EXPECT_EQ(svc.post(base + "/" + item + "/thoughts", {{"who", "路人"}, {"txt", "x"}}, token).status, 400);

  json items = svc.get(base, token).body["items"];
  const json* pile = find_by(items, "id", item);
  ASSERT_TRUE(pile);
  EXPECT_EQ((*pile)["status"], "thinking");
  EXPECT_EQ((*pile)["spawned"], true);
  ASSERT_EQ((*pile)["thoughts"].size(), 1u);

  const std::string tid = thought.body["id"];
  EXPECT_EQ(svc.del(base + "/" + item + "/thoughts/" + tid, token).status, 200);
  EXPECT_EQ(svc.del(base + "/" + item + "/thoughts/" + tid, token).status, 404);
  EXPECT_EQ(svc.del(base + "/" + item, token).status, 200);
  EXPECT_EQ(svc.get(base, token).body["items"].size(), 1u);
}

TEST_F(Organise, AnotherAccountsIdsReadAsMissing) {
  const std::string mine = add("和老王开会，老王说下周上线");
  const std::string entity = ready(mine)["entityRefs"].at(0);
  const std::string memo = svc.post("/api/memos", {{"fragmentId", mine}, {"what", "x"}}, token).body["id"];
  const std::string pile =
      svc.post("/api/fragments/" + mine + "/comb", {{"free", true}, {"title", "t"}}, token).body["id"];
  const std::string topic = (*topic_named(topics(), "工作"))["id"];

  const std::string other = svc.sign_in("other@example.com");
  struct Case {
    const char* method;
    std::string path;
    json body;
  } cases[] = {
      {"POST", "/api/fragments/" + mine + "/corrections", {{"field", "summary"}, {"newValue", "x"}}},
      {"GET", "/api/fragments/" + mine + "/comb", nullptr},
      {"POST", "/api/fragments/" + mine + "/comb", {{"free", true}, {"title", "t"}}},
      {"POST", "/api/fragments/" + mine + "/comb/" + pile, {{"status", "done"}}},
      {"DELETE", "/api/fragments/" + mine + "/comb/" + pile, nullptr},
      {"POST", "/api/fragments/" + mine + "/comb/" + pile + "/thoughts", {{"who", "方向"}, {"txt", "x"}}},
      {"POST", "/api/memos", {{"fragmentId", mine}, {"what", "x"}}},
      {"DELETE", "/api/memos/" + memo, nullptr},
      {"POST", "/api/topics/" + topic + "/rename", {{"name", "他的"}}},
      {"POST", "/api/topics/" + topic + "/merge", {{"intoId", topic}}},
      {"POST", "/api/topics/" + topic + "/undo", {{"eventIndex", 0}}},
      {"GET", "/api/topics/" + topic + "/brief?week=2026-W51", nullptr},
      {"GET", "/api/entities/" + entity + "/history", nullptr},
      {"POST", "/api/entities/" + entity + "/merge", {{"name", "老王"}}},
      {"POST", "/api/entities/" + entity + "/distinct", {{"name", "老王"}}},
  };
  for (const auto& c : cases) {
    auto res = svc.request(c.method, c.path, c.body.is_null() ? std::nullopt : std::optional<json>(c.body), other);
    EXPECT_EQ(res.status, c.method == std::string("POST") && c.path.find("/api/topics/") == 0 && c.path.find("/merge") != std::string::npos
                  ? 400
                  : 404)
        << c.method << " " << c.path << " " << res.raw;
  }
  EXPECT_TRUE(svc.get("/api/topics", other).body.empty());
  EXPECT_TRUE(svc.get("/api/memos", other).body.empty());
  EXPECT_TRUE(svc.get("/api/fragments/pending", other).body["reminders"].empty());
  // Nothing of mine changed.
  EXPECT_NE(fragment(mine)["summary"], "x");
  EXPECT_EQ(svc.get("/api/memos", token).body.size(), 1u);
  EXPECT_EQ(svc.get("/api/fragments/" + mine + "/comb", token).body["items"].size(), 1u);
  EXPECT_EQ(svc.get("/api/entities/" + entity + "/history", token).status, 200);
}

TEST_F(Organise, DerivedCollectionsTravelWithDeltaSync) {
  const int64_t rev = svc.get("/api/sync?since=0", token).body["rev"];
  ready(add("下午和客户开会"));
  json d = svc.get("/api/sync?since=" + std::to_string(rev), token).body;
  ASSERT_TRUE(d.contains("colls")) << d;
  EXPECT_TRUE(topic_named(d["colls"]["topics"], "工作"));
  EXPECT_TRUE(d["colls"].contains("folders"));
  EXPECT_TRUE(d["colls"].contains("digests"));
}

TEST_F(Organise, DeletingTheLastFragmentOfATopicEndsIt) {
  const std::string id = add("下午和客户开会");
  ready(id);
  ASSERT_EQ(svc.del("/api/fragments/" + id, token).status, 200);
  for (int i = 0; i < 200; ++i) {
    json list = topics();
    const json* t = topic_named(list, "工作");
    if (t && (*t)["events"].back()["type"] == "died") {
      EXPECT_EQ((*t)["memberCount"], 0);
      return;
    }
    std::this_thread::sleep_for(25ms);
  }
  ADD_FAILURE() << "the topic never died";
}

}  // namespace
}  // namespace qlet::test

namespace qlet::test {
namespace {

// Collections are cached per revision: after each change, the endpoint, a
// full sync and the delta that carries it must all show the new state, right
// after a read that warmed the cache.
TEST_F(Organise, CachedCollectionsFollowEveryChange) {
  const std::string meeting = add("下午和客户开会");
  const std::string report = add("周报要交给老板");
  const std::string guitar = add("晚上练习吉他半小时");
  for (const auto& id : {meeting, report, guitar}) ready(id);
  auto member_count = [&](const json& list, const std::string& name) -> int64_t {
    const json* t = topic_named(list, name);
    return t ? (*t)["memberCount"].get<int64_t>() : -1;
  };

  struct Step {
    const char* what;
    std::string coll;
    std::function<void()> change;
    std::function<bool(const json&)> shows;
  };
  const Step steps[] = {
      {"a category correction", "topics",
       [&] { correct(meeting, {{"field", "category"}, {"oldValue", "工作"}, {"newValue", "爱好"}}); },
       [&](const json& l) { return member_count(l, "工作") == 1 && member_count(l, "爱好") == 1; }},
      {"a deletion", "topics", [&] { ASSERT_EQ(svc.del("/api/fragments/" + report, token).status, 200); },
       [&](const json& l) { return member_count(l, "工作") == 0; }},
      {"a rename", "topics",
       [&] {
         const std::string tid = (*topic_named(topics(), "学习"))["id"];
         ASSERT_EQ(svc.post("/api/topics/" + tid + "/rename", {{"name", "进修"}}, token).status, 200);
       },
       [&](const json& l) { return member_count(l, "进修") == 1 && !topic_named(l, "学习"); }},
      {"a deletion, in the folders", "folders",
       [&] { ASSERT_EQ(svc.del("/api/fragments/" + guitar, token).status, 200); },
       [&](const json& l) {
         const json* study = find_by(l, "id", "c-study");
         return study && (*study)["recursiveCount"] == 0;
       }},
      {"folder use", "folders",
       [&] { ASSERT_EQ(svc.post("/api/folders/d-life/usage", {{"kind", "view"}}, token).status, 200); },
       [&](const json& l) { return (*find_by(l, "id", "d-life"))["usageScore"].get<double>() > 0.9; }},
      {"a new memo", "memos",
       [&] {
         ASSERT_EQ(svc.post("/api/memos", {{"fragmentId", meeting}, {"what", "回客户邮件"}}, token).status, 201);
       },
       [&](const json& l) { return l.size() == 1; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    const int64_t before = svc.get("/api/sync?since=0", token).body["rev"];
    ASSERT_FALSE(step.shows(svc.get("/api/" + step.coll, token).body));
    step.change();

    const json now = svc.get("/api/" + step.coll, token).body;
    EXPECT_TRUE(step.shows(now)) << now;
    // Deletions reach the collections' change log once upkeep has run.
    json delta;
    for (int i = 0; i < 200; ++i) {
      delta = svc.get("/api/sync?since=" + std::to_string(before), token).body;
      if (delta.contains("colls") && delta["colls"].contains(step.coll)) break;
      std::this_thread::sleep_for(25ms);
    }
    const json settled = svc.get("/api/" + step.coll, token).body;
    EXPECT_TRUE(step.shows(settled)) << settled;
    EXPECT_EQ(delta["colls"][step.coll], settled);
    EXPECT_EQ(svc.get("/api/sync?since=0", token).body["colls"][step.coll], settled);
  }
}

}  // namespace
}  // namespace qlet::test
