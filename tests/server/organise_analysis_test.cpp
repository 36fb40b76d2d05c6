// The organising engine's pure analysis on a small Chinese and English fixture set.
#include <gtest/gtest.h>

#include <algorithm>

#include "service/civil.h"
#include "service/organise/engine.h"
#include "service/organise/records.h"
#include "service/organise/text.h"

namespace qlet::organise {
namespace {

// Wednesday 16 December 2026, 10:00 in Beijing.
constexpr const char* kNow = "2026-12-16T02:00:00.000Z";

UserContext at(const char* captured_at = kNow) {
  UserContext ctx;
  ctx.captured_at = captured_at;
  return ctx;
}

bool has_entity(const Analysis& a, const std::string& kind, const std::string& name) {
  return std::find(a.entities.begin(), a.entities.end(), EntityMention{kind, name}) != a.entities.end();
}

struct CategoryCase {
  const char* text;
  const char* category;
};

TEST(OrganiseCategory, KeywordRulesPickTheTopic) {
  const CategoryCase cases[] = {
      {"明天下午和客户开会讨论需求", "工作"},
      {"今天跑步5公里，最近睡眠好多了", "健康"},
      {"读到《人类简史》里一段话，很有意思", "阅读"},
      {"报销的发票记得周五前交", "财务"},
      {"下班去超市买菜，顺便拿快递", "生活"},
      {"订了去成都的机票和酒店", "旅行"},
      {"Meeting with the client about the roadmap", "工作"},
      {"Booked a flight and a hotel for the trip", "旅行"},
      {"有个点子：做一个帮人整理碎片想法的产品", "灵感"},
  };
  for (const auto& c : cases) EXPECT_EQ(analyse(c.text, at()).category, c.category) << c.text;
}

TEST(OrganiseCategory, NoRuleLeavesItUnassignedWithTheModelsOwnWords) {
  Analysis a = analyse("楼下那只猫咪又胖了，猫咪真能吃", at());
  EXPECT_EQ(a.category, "");
  EXPECT_EQ(a.category_raw, "猫咪");
}

TEST(OrganiseCategory, LearnedCorrectionsOutweighTheBuiltInRules) {
  UserContext ctx = at();
  ctx.learned_categories["吉他"] = "爱好";
  EXPECT_EQ(analyse("晚上练习吉他半小时", ctx).category, "爱好");
  EXPECT_EQ(analyse("晚上练习吉他半小时", at()).category, "学习");
}

TEST(OrganiseCategory, LatinKeywordsMatchWholeWordsOnly) {
  // "runway" must not count as "run", nor "homework" as "home".
  EXPECT_EQ(analyse("the runway show was loud", at()).category, "");
}

struct ReminderCase {
  const char* text;
  const char* at;    // empty: no reminder expected
  const char* time;
  const char* confidence;
};

TEST(OrganiseReminders, DateExpressionsResolveAgainstTheCaptureMoment) {
  const ReminderCase cases[] = {
      {"明天下午3点和老王开会", "2026-12-17", "15:00", "high"},
      {"后天交报告", "2026-12-18", "", "high"},
      {"大后天去体检", "2026-12-19", "", "high"},
      {"周五前把合同发给张经理", "2026-12-18", "", "medium"},
      {"星期五聚餐", "2026-12-18", "", "medium"},
      {"周三例会", "2026-12-16", "", "medium"},
      {"下周一提交周报", "2026-12-21", "", "high"},
      {"下星期三 review 方案", "2026-12-23", "", "high"},
      {"这周六去爬山", "2026-12-19", "", "high"},
      {"3月5日是妈妈生日", "2027-03-05", "", "high"},
      {"十二月二十五日圣诞聚会", "2026-12-25", "", "high"},
      {"3号还信用卡", "2027-01-03", "", "medium"},
      {"20号交房租", "2026-12-20", "", "medium"},
      {"今晚8点看球", "2026-12-16", "20:00", "high"},
      {"晚上八点半打电话", "2026-12-16", "20:30", "medium"},
      {"今晚看球", "2026-12-16", "", "low"},
      {"今天下午5点前交", "2026-12-16", "17:00", "high"},
      {"下午3点", "2026-12-16", "15:00", "medium"},
      {"上午9点站会", "2026-12-17", "09:00", "medium"},
      {"两天后取快递", "2026-12-18", "", "medium"},
      {"下个月体检", "2027-01-01", "", "low"},
      {"改天请他吃饭", "2026-12-19", "", "low"},
      {"call Mike tomorrow at 3pm", "2026-12-17", "15:00", "high"},
      {"the day after tomorrow", "2026-12-18", "", "high"},
      {"review next Monday", "2026-12-21", "", "high"},
      {"dentist on Friday at 10:30", "2026-12-18", "10:30", "high"},
      {"March 5 is her birthday", "2027-03-05", "", "high"},
      {"send it in 3 days", "2026-12-19", "", "medium"},
      {"上周五开了会", "", "", ""},
      {"快一点写完", "", "", ""},
      {"昨天很累", "", "", ""},
      {"今天好累", "", "", ""},
      {"today was long", "", "", ""},
      {"周报写完了", "", "", ""},
      {"last Friday was fun", "", "", ""},
  };
  for (const auto& c : cases) {
    Analysis a = analyse(c.text, at());
    if (!*c.at) {
      EXPECT_TRUE(a.reminders.empty()) << c.text << " → " << (a.reminders.empty() ? "" : a.reminders[0].at);
      continue;
    }
    ASSERT_EQ(a.reminders.size(), 1u) << c.text;
    EXPECT_EQ(a.reminders[0].at, c.at) << c.text;
    EXPECT_EQ(a.reminders[0].time, c.time) << c.text;
    EXPECT_EQ(a.reminders[0].confidence, c.confidence) << c.text;
  }
}

TEST(OrganiseReminders, EachSentenceGivesItsOwnReminderWithItsClause) {
  Analysis a = analyse("明天交周报。周五下午4点约张经理！", at());
  ASSERT_EQ(a.reminders.size(), 2u);
  EXPECT_EQ(a.reminders[0].what, "明天交周报");
  EXPECT_EQ(a.reminders[1].at, "2026-12-18");
  EXPECT_EQ(a.reminders[1].time, "16:00");
  EXPECT_EQ(a.reminders[1].what, "周五下午4点约张经理");
}

TEST(OrganiseReminders, LocalDateFollowsTheOffset) {
  // 23:30 UTC on the 16th is already the 17th in Beijing: 明天 is the 18th.
  EXPECT_EQ(analyse("明天开会", at("2026-12-16T23:30:00Z")).reminders.at(0).at, "2026-12-18");
  // An explicit offset in the capture time wins over the default zone.
  EXPECT_EQ(analyse("明天开会", at("2026-12-16T23:30:00-05:00")).reminders.at(0).at, "2026-12-17");
  // A capture time that does not parse yields no reminders instead of a wrong date.
  EXPECT_TRUE(analyse("明天开会", at("soon")).reminders.empty());
}

TEST(OrganiseReminders, MonthEndsAndLeapYearsClampTheDay) {
  // 31号 asked on 2027-01-31 evening… February has no 31st: the date clamps.
  UserContext ctx = at("2027-02-01T02:00:00Z");
  EXPECT_EQ(analyse("31号交", ctx).reminders.at(0).at, "2027-02-28");
  EXPECT_EQ(analyse("2月29日", at("2027-12-01T02:00:00Z")).reminders.at(0).at, "2028-02-29");
}

struct EntityCase {
  const char* text;
  std::vector<EntityMention> expected;
};

TEST(OrganiseEntities, PatternsFindPeopleProjectsItemsAndConcepts) {
  const EntityCase cases[] = {
      {"明天和老王、王总、张经理开会", {{"person", "老王"}, {"person", "王总"}, {"person", "张经理"}}},
      {"@小明 记得看一下", {{"person", "小明"}}},
      {"问一下李老师和小李", {{"person", "李老师"}, {"person", "小李"}}},
      {"「凤凰」下周上线", {{"project", "凤凰"}}},
      {"《三体》第二部", {{"project", "三体"}}},
      {"Lunch with Sarah Chen next week", {{"person", "Sarah Chen"}}},
      {"Kick off Project Apollo with Tom", {{"project", "Project Apollo"}, {"person", "Tom"}}},
      {"Sony A7C 和 iPhone 15 对比", {{"item", "Sony A7C"}, {"item", "iPhone 15"}}},
      {"Email John, then buy a new Kindle", {{"person", "John"}, {"item", "Kindle"}}},
      {"复利的威力在于时间，复利需要耐心", {{"concept", "复利"}}},
  };
  for (const auto& c : cases) {
    Analysis a = analyse(c.text, at());
    for (const auto& e : c.expected) EXPECT_TRUE(has_entity(a, e.kind, e.name)) << c.text << " lacks " << e.name;
  }
}

TEST(OrganiseEntities, OrdinaryWordsAreNotMistakenForNames) {
  const char* cases[] = {"提高总体效率", "大小不一", "从小就喜欢", "I think The plan is OK", "小时候的事", "老师说的对",
                         "buy a new Kindle"};
  for (const char* text : cases) {
    Analysis a = analyse(text, at());
    bool person = std::any_of(a.entities.begin(), a.entities.end(), [](auto& e) { return e.kind == "person"; });
    EXPECT_FALSE(person) << text << " → " << (a.entities.empty() ? "" : a.entities[0].name);
  }
}

TEST(OrganiseEntities, PurchaseCuesNameTheItem) {
  Analysis a = analyse("想买个降噪耳机，预算两千", at());
  bool item = std::any_of(a.entities.begin(), a.entities.end(),
                          [](auto& e) { return e.kind == "item" && e.name.find("耳机") != std::string::npos; });
  EXPECT_TRUE(item);
}

TEST(OrganiseTags, HashtagsComeFirstAndExistingSpellingsAreReused) {
  UserContext ctx = at();
  ctx.known_tags = {"Reading", "周末计划"};
  Analysis a = analyse("#reading 话题#周末计划#很重要 #2 读书笔记", ctx);
  ASSERT_GE(a.tags.size(), 2u);
  EXPECT_EQ(a.tags[0], "Reading");
  EXPECT_EQ(a.tags[1], "周末计划");
  EXPECT_EQ(std::count(a.tags.begin(), a.tags.end(), "周末计划"), 1);
  EXPECT_EQ(std::count(a.tags.begin(), a.tags.end(), "2"), 0);  // "#2" is a number, not a tag
}

TEST(OrganiseTags, KnownTagsMentionedInTheTextAreAdded) {
  UserContext ctx = at();
  ctx.known_tags = {"凤凰", "无关"};
  Analysis a = analyse("凤凰的发布又延期了", ctx);
  EXPECT_NE(std::find(a.tags.begin(), a.tags.end(), "凤凰"), a.tags.end());
  EXPECT_EQ(std::find(a.tags.begin(), a.tags.end(), "无关"), a.tags.end());
}

TEST(OrganiseTags, RuleKeywordsTagWhenThereAreNoHashtags) {
  Analysis a = analyse("下午和客户开会", at());
  EXPECT_NE(std::find(a.tags.begin(), a.tags.end(), "客户"), a.tags.end());
  EXPECT_LE(a.tags.size(), 5u);
}

struct FormatCase {
  const char* text;
  const char* formatted;
};

TEST(OrganiseFormatting, TidiesIntoTheStoredNotation) {
  const FormatCase cases[] = {
      {"  hello   world  ", "hello world"},
      {"购物清单\n* 牛奶\n• 鸡蛋\n1、面包\n2) 黄油", "## 购物清单\n- 牛奶\n- 鸡蛋\n1. 面包\n2. 黄油"},
      {"明天要带的：\n- 伞\n- 充电宝", "**明天要带的：**\n- 伞\n- 充电宝"},
      {"第一段\n\n\n\n第二段。", "## 第一段\n\n第二段。"},
      {"这是一句完整的话。\n下一句也是。", "这是一句完整的话。\n下一句也是。"},
      {"价格涨到3.5元了", "价格涨到3.5元了"},
      {"## 已有标题\n- 保留", "## 已有标题\n- 保留"},
      {"**粗体**开头的一行\n正文", "## **粗体**开头的一行\n正文"},
      {"line one\r\nline two.", "## line one\nline two."},
  };
  for (const auto& c : cases) EXPECT_EQ(analyse(c.text, at()).formatted, c.formatted) << c.text;
}

TEST(OrganiseFormatting, TitleAndSummaryComeFromTheFirstSentence) {
  Analysis a = analyse("今天开会讨论了明年的预算。结论是先砍掉两个项目。", at());
  EXPECT_EQ(a.title, "今天开会讨论了明年的预算");
  EXPECT_EQ(a.summary, "今天开会讨论了明年的预算。结论是先砍掉两个项目。");

  std::string long_text(70, 'x');
  Analysis b = analyse("## 标题行\n- " + long_text, at());
  EXPECT_EQ(b.title, "标题行");
  EXPECT_EQ(b.summary.find("#"), std::string::npos);
  EXPECT_EQ(b.summary.find("- "), std::string::npos);
  EXPECT_LE(text::length(b.summary), 59u);

  Analysis c = analyse("这是一个非常非常非常非常非常非常长的没有任何标点的第一行文字", at());
  EXPECT_EQ(c.title, "这是一个非常非常非常非常非常非常长的没有…");
}

TEST(OrganiseFormatting, TitlesSkipListNumbersKeepAddressesAndWholeWords) {
  struct Case {
    const char* text;
    const char* title;
  } cases[] = {
      {"1. 买牛奶\n2. 取快递", "买牛奶"},
      {"https://example.com/a 这篇不错", "https://example.com/a 这篇不错"},
      {"Remember to email John about the third quarter budget next week", "Remember to email John about the third…"},
  };
  for (const auto& c : cases) EXPECT_EQ(analyse(c.text, at()).title, c.title) << c.text;
  Analysis q = analyse("the Q3 budget", at());
  EXPECT_TRUE(q.entities.empty());
}

TEST(OrganiseFormatting, ListMarksStayOutOfSummaryTitleAndReminders) {
  Analysis a = analyse("周会准备\n* 和王总对齐排期\n* 明天下午3点前把方案发给张经理", at());
  EXPECT_EQ(a.title, "周会准备");
  EXPECT_EQ(a.summary, "周会准备 和王总对齐排期 明天下午3点前把方案发给张经理");
  ASSERT_EQ(a.reminders.size(), 1u);
  EXPECT_EQ(a.reminders[0].what, "明天下午3点前把方案发给张经理");
}

TEST(OrganiseContext, DescribesWhenAndWhere) {
  UserContext ctx = at();
  ctx.source_app = "微信";
  EXPECT_EQ(analyse("随便", ctx).context_desc, "周三上午，在「微信」里随手记下");
  EXPECT_EQ(analyse("随便", at("2026-12-20T13:00:00Z")).context_desc, "周日晚上随手记下");
}

TEST(OrganiseMood, LexiconGivesValenceArousalAndConfidence) {
  Mood happy = analyse("今天好开心！终于成功了", at()).mood;
  EXPECT_GT(happy.v, 0.7);
  EXPECT_GT(happy.a, 0.6);
  EXPECT_GT(happy.confidence, 0.4);

  EXPECT_LT(analyse("有点不开心", at()).mood.v, 0.5);
  Mood tired = analyse("好累，压力好大，又失眠", at()).mood;
  EXPECT_LT(tired.v, 0.35);
  EXPECT_EQ(tired.hits, 3);

  Mood none = analyse("周报写完了", at()).mood;
  EXPECT_EQ(none.confidence, 0);
  EXPECT_EQ(none.v, 0.5);
}

struct DeepCase {
  const char* text;
  const char* nature;
  const char* style;
  bool suppressed;
};

TEST(OrganiseDeep, NatureStyleAndMemoSuppression) {
  const DeepCase cases[] = {
      {"明天交报告", "待办", "原味", false},
      {"今天好难过，好委屈", "情绪", "温和", true},
      {"哈哈哈笑死，猫把杯子推下去了", "记录", "幽默", false},
      {"为什么周报总是写不完？", "问题", "原味", false},
      {"书里说：“慢慢来，比较快。”", "摘录", "原味", true},
      {"如果能把番茄钟和日历打通就好了", "想法", "原味", false},
  };
  for (const auto& c : cases) {
    Analysis a = analyse(c.text, at());
    DeepReading d = deep_read(c.text, a);
    EXPECT_EQ(d.nature, c.nature) << c.text;
    EXPECT_EQ(d.style, c.style) << c.text;
    EXPECT_EQ(d.memo_suppressed, c.suppressed) << c.text;
    EXPECT_FALSE(d.title.empty());
  }
}

TEST(OrganiseSimilarity, NearDuplicatesScoreAboveTheThreshold) {
  EXPECT_EQ(similarity("明天下午三点开会", "明天下午三点开会！"), 1.0);
  EXPECT_GE(similarity("Call mom tomorrow about the trip", "call mom tomorrow about the trip!!"), kDuplicateThreshold);
  EXPECT_GE(similarity("记得明天下午三点和老王开会讨论预算", "记得明天下午三点和老王开会讨论一下预算"), kDuplicateThreshold);
  EXPECT_LT(similarity("明天下午三点开会", "周末去爬山"), kDuplicateThreshold);
  EXPECT_LT(similarity("好", "好的"), kDuplicateThreshold);
  EXPECT_EQ(similarity("", ""), 0.0);
}

TEST(OrganiseWords, SegmentsChineseAndLowersLatin) {
  auto ws = words("我们明天去北京开会, Meeting NOTES!");
  EXPECT_NE(std::find(ws.begin(), ws.end(), "北京"), ws.end());
  EXPECT_NE(std::find(ws.begin(), ws.end(), "meeting"), ws.end());
  EXPECT_NE(std::find(ws.begin(), ws.end(), "notes"), ws.end());
  EXPECT_EQ(std::find(ws.begin(), ws.end(), ","), ws.end());
}

TEST(OrganiseCivil, WeekKeysMatchTheClients) {
  // Beijing wall clock; 1 January 2026 is a Thursday.
  auto at = [](const char* iso) { return civil::epoch_seconds(iso).value() * 1000; };
  EXPECT_EQ(week_key(at("2026-01-01T00:00:00+08:00")), "2026-W01");
  EXPECT_EQ(week_key(at("2026-01-03T00:00:00+08:00")), "2026-W01");
  EXPECT_EQ(week_key(at("2026-01-03T00:01:00+08:00")), "2026-W02");
  EXPECT_EQ(week_key(at("2026-12-31T23:59:00+08:00")), "2026-W53");
  EXPECT_EQ(local_date(at("2026-12-16T23:30:00Z")), "2026-12-17");
}

}  // namespace
}  // namespace qlet::organise
