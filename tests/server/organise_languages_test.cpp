// The analysis of English notes and of notes that mix Chinese and English:
// what each rule finds, and the ordinary words it must leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/organise/engine.h"
#include "service/organise/rules.h"

namespace qlet::organise {
namespace {

// Wednesday 16 December 2026, 10:00 in Beijing.
UserContext now() {
  UserContext ctx;
  ctx.captured_at = "2026-12-16T02:00:00.000Z";
  return ctx;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

std::string joined(const std::vector<EntityMention>& v) {
  std::string out;
  for (const auto& e : v) out += (out.empty() ? "" : ", ") + e.kind + ":" + e.name;
  return out;
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

struct CategoryCase {
  const char* text;
  const char* category;
};

TEST(OrganiseLanguages, CategoriesForEnglishAndMixedNotes) {
  const CategoryCase cases[] = {
      {"first capture: buy oat milk tomorrow", "生活"},
      {"Ran 5k this morning, knees feel fine", "健康"},
      {"Email John the signed contract", "工作"},
      {"Practice Spanish vocabulary for 20 minutes", "学习"},
      {"Transfer 500 to the savings account on payday", "财务"},
      {"Why do I always procrastinate on Sundays?", "情绪"},
      {"Renew my passport before the trip to Japan", "旅行"},
      {"What if the calendar could suggest focus blocks automatically?", "灵感"},
      // Plurals and inflections of a keyword count.
      {"Take the pills twice a day", "健康"},
      {"Pay the electricity bills", "财务"},
      // The longer of two overlapping keywords decides.
      {"Book flights to Lisbon for the conference", "旅行"},
      {"Submit the expense report for the Berlin trip", "财务"},
      {"面试题整理：二叉树遍历", "学习"},
      // A feeling said outright outweighs the topic it is about.
      {"Annoyed that the meeting ran over by an hour", "情绪"},
      {"委屈，被领导当众批评", "情绪"},
      {"好累，今天 meeting 开了一整天", "情绪"},
      // Mixed notes are judged by their words in both languages.
      {"周五前把 PPT 发给 client", "工作"},
      {"下午去 Costco 买 groceries", "生活"},
      {"Coursera 上的 machine learning 课学到第三周", "学习"},
      {"订了去 Tokyo 的 flight，周六出发", "旅行"},
      {"这个月 budget 又超了", "财务"},
      // Of two topics that score alike, the one the note opens with is its subject.
      {"What if meetings had a visible cost counter?", "灵感"},
      {"想入手一个 Kindle Scribe 记笔记", "生活"},
  };
  for (const auto& c : cases) EXPECT_EQ(analyse(c.text, now()).category, c.category) << c.text;
}

TEST(OrganiseLanguages, OrdinaryEnglishWordsDecideNothing) {
  const CategoryCase cases[] = {
      {"The weather was nice, walked along the river", ""},
      {"Great coffee at the corner cafe today", ""},
      // "down", "miss" and "notebook" are not "sad", "I miss" and "book".
      {"Write down the novel's opening line", "阅读"},
      {"Don't miss the flight", "旅行"},
      {"a new notebook for the kitchen", "生活"},
      {"booked it already", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(analyse(c.text, now()).category, c.category) << c.text;
}

struct TagCase {
  const char* text;
  std::vector<std::string> tags;  // exactly these, in this order
};

TEST(OrganiseLanguages, TagsAreTheNotesTopicWords) {
  const TagCase cases[] = {
      // The text's own form, not the keyword's.
      {"Doctor said to take the pills twice a day", {"doctor", "pills"}},
      // Cue words score the category but name no topic.
      {"Idea: a shared playlist for focus time", {"playlist"}},
      {"想法：做一个记账小程序", {"记账"}},
      // One tag per thing: the keyword already names the item.
      {"看中一款戴森吹风机，等双十二再买", {"吹风机"}},
      {"Thinking about switching from a Kindle Paperwhite to a Kobo Libra", {"Kindle Paperwhite", "Kobo Libra"}},
      // A purchase or a phrase the rules know.
      {"first capture: buy oat milk tomorrow", {"oat milk"}},
      {"Submit the expense report for the Berlin trip", {"expense report", "trip"}},
      // With no rule keyword, the strongest noun-looking word.
      {"Great coffee at the corner cafe today", {"coffee"}},
      {"周五前把 PPT 发给 client", {"ppt", "client"}},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(analyse(c.text, now()).tags), joined(c.tags)) << c.text;
}

TEST(OrganiseLanguages, TagsFromNounPhrasesBeyondTheKeywordLists) {
  const TagCase cases[] = {
      // English nouns after a determiner; a verb form ends the phrase.
      {"Lost my wallet yesterday, cancel the cards", {"wallet", "cards"}},
      {"Frustrated that the build keeps failing", {"build"}},
      // Where something happened is no topic.
      {"Bumped into an old classmate at the station", {"classmate"}},
      {"Great coffee at the corner cafe today", {"coffee"}},
      // A keyword with the noun or period adjective that makes it a compound.
      {"Electricity bill is due on the 22nd", {"electricity bill"}},
      {"Weekly report due Friday", {"weekly report"}},
      // A feeling is the topic only when nothing else is named.
      {"Upset that the package got lost again", {"package"}},
      {"I was tired yesterday", {"tired"}},
      // English words inside Chinese text, acronyms, and a trip's places.
      {"今天超 happy，拿到了 offer", {"offer"}},
      {"周末把 side project 的 landing page 做完", {"side project", "landing page"}},
      {"读到一篇讲 LLM 的 article，写得很清楚", {"article", "LLM"}},
      {"Flight to Seoul got delayed by two hours", {"flight", "Seoul"}},
      {"元旦去厦门，机票还没订", {"机票", "厦门"}},
      {"Hiking trip to Yellow Mountain next month", {"trip", "Yellow Mountain"}},
      // A Chinese noun after 的 or a measure word; a brand inside a named item is not a second tag.
      {"楼下的桂花开了", {"桂花"}},
      {"看中一款戴森吹风机，等双十二再买", {"吹风机"}},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(analyse(c.text, now()).tags), joined(c.tags)) << c.text;
  // A place outside a trip stays out of the tags.
  EXPECT_EQ(joined(analyse("Submit the expense report for the Berlin trip", now()).tags), "expense report, trip");
}

TEST(OrganiseLanguages, EnglishVerbFormsAreKnown) {
  for (const char* verb : {"keeps", "booked", "went", "cancels", "paid"}) EXPECT_TRUE(rules::is_verb(verb)) << verb;
  for (const char* noun : {"ukulele", "bill", "review", "wallet"}) EXPECT_FALSE(rules::is_verb(noun)) << noun;
}

struct EntityCase {
  const char* text;
  std::vector<EntityMention> entities;  // exactly these
};

TEST(OrganiseLanguages, EntitiesInEnglishAndMixedNotes) {
  const EntityCase cases[] = {
      {"Call Sarah tomorrow at 3pm about Project Apollo", {{"project", "Project Apollo"}, {"person", "Sarah"}}},
      {"Compare the Sony WH-1000XM5 and the Bose QC45 before buying",
       {{"item", "Sony WH-1000XM5"}, {"item", "Bose QC45"}}},
      {"Thinking about switching from a Kindle Paperwhite to a Kobo Libra",
       {{"item", "Kindle Paperwhite"}, {"item", "Kobo Libra"}}},
      {"Finished reading Atomic Habits. The chapter on habit stacking was great", {{"project", "Atomic Habits"}}},
      {"Recommended book: The Pragmatic Programmer", {{"project", "The Pragmatic Programmer"}}},
      {"Need to buy a birthday gift for Emma", {{"person", "Emma"}}},
      {"Sync with Lisa and Mark on the migration plan", {{"person", "Lisa"}, {"person", "Mark"}}},
      {"Dr. Li 说两周后复查", {{"person", "Dr. Li"}}},
      {"明天跟 Tom review 一下 Q1 roadmap", {{"person", "Tom"}}},
      {"跟 David 和 Emma 开会定 Q2 OKR", {{"person", "David"}, {"person", "Emma"}}},
      {"买 iPad Air 还是 MatePad？纠结", {{"item", "iPad Air"}, {"item", "MatePad"}}},
      {"高铁 G123 明早 7:05 发车", {{"item", "G123"}}},
      {"看中一款戴森吹风机，等双十二再买", {{"item", "戴森吹风机"}}},
      {"买了个扫地机器人，石头的", {{"item", "扫地机器人"}}},
      {"Bought a Garmin Forerunner for marathon training", {{"item", "Garmin Forerunner"}}},
      {"刚看完 Dune 2，画面太震撼", {{"project", "Dune 2"}}},
      {"读完了 The Art of War", {{"project", "The Art of War"}}},
      {"Reading Project Hail Mary, can't put it down", {{"project", "Project Hail Mary"}}},
      {"Bought the Nintendo Switch OLED for my nephew", {{"item", "Nintendo Switch OLED"}}},
      {"「凤凰」项目下周上线", {{"project", "凤凰"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(analyse(c.text, now()).entities), joined(c.entities)) << c.text;
}

TEST(OrganiseLanguages, NoEntityFromPlacesTimesTitlesOrShops) {
  const char* cases[] = {
      "Flight to Chengdu leaves at 8:15 on Saturday",  // a place
      "Yoga class at 7pm",                             // a time of day
      "Pay the rent by the 20th",                      // an ordinal
      "Ran 5k this morning",                           // an amount
      "Why do I always procrastinate on Sundays?",     // a weekday
      "Last Friday's workshop on pricing",             // a possessive weekday
      "Sad news about Grandpa's health",               // family, not a name
      "下午去 Costco 买 groceries",                    // a shop in Chinese text
      "Coursera 上的课学到第三周",                     // a site opening the note
      "想法：做一个记账小程序",                        // 小程 is not 小 and a surname
      "下班去超市买菜，顺便拿快递",                    // everyday shopping
      "明天记得买牛奶和鸡蛋",
      "高铁票买好了，后天出发",  // 好了 is how the buying went
  };
  for (const char* text : cases) EXPECT_EQ(joined(analyse(text, now()).entities), "") << text;
  // A title in title case names no one.
  auto a = analyse("读 Paul Graham 的 essay：How to Do Great Work", now());
  EXPECT_FALSE(std::any_of(a.entities.begin(), a.entities.end(), [](auto& e) { return e.name == "Great Work"; }));
}

struct ReminderCase {
  const char* text;
  const char* at;  // empty: no reminder
  const char* time;
};

TEST(OrganiseLanguages, RemindersFromEnglishAndMixedDates) {
  const ReminderCase cases[] = {
      {"first capture: buy oat milk tomorrow", "2026-12-17", ""},
      {"Pay the rent by the 20th", "2026-12-20", ""},
      {"Electricity bill is due on the 22nd", "2026-12-22", ""},
      {"Hotel check-in is after 3pm on the 24th", "2026-12-24", "15:00"},
      {"Train tickets to Hangzhou for the 2nd of January", "2027-01-02", ""},
      {"the 5th is too late", "2027-01-05", ""},
      {"Clean the fridge this weekend", "2026-12-19", ""},
      {"next weekend we paint the wall", "2026-12-26", ""},
      {"Taxes: gather receipts before the end of the month", "2026-12-31", ""},
      {"Paper due for the seminar in two weeks", "2026-12-30", ""},
      {"back in a week", "2026-12-23", ""},
      {"Get the car serviced in 3 days", "2026-12-19", ""},
      {"Dr. Li 说两周后复查", "2026-12-30", ""},
      // A today word does not hide the date the sentence names.
      {"今天 standup 说 deadline 提前到周四", "2026-12-17", ""},
      {"today they moved the launch to Friday", "2026-12-18", ""},
      {"记得 tomorrow 9点前把 slides 发给王总", "2026-12-17", "09:00"},
      {"下周一 9am 和 Sarah 开 kickoff", "2026-12-21", "09:00"},
      {"晚上 9 点 yoga class", "2026-12-16", "21:00"},
      // Without am or pm: early hours are the afternoon, an evening plan the evening.
      {"Dinner with Carlos on Saturday at 7", "2026-12-19", "19:00"},
      {"pick up the kids at 4", "2026-12-16", "16:00"},
      {"standup tomorrow at 9", "2026-12-17", "09:00"},
  };
  for (const auto& c : cases) {
    Analysis a = analyse(c.text, now());
    ASSERT_EQ(a.reminders.size(), 1u) << c.text;
    EXPECT_EQ(a.reminders[0].at, c.at) << c.text;
    EXPECT_EQ(a.reminders[0].time, c.time) << c.text;
  }
}

TEST(OrganiseLanguages, NoReminderFromThePastOrFromCounts) {
  const char* cases[] = {"I was tired yesterday",
                         "今天好累",
                         "today was long",
                         "我昨天 really tired",
                         "today 好累，last week 也是",
                         "Last weekend was fun",
                         "the 3rd time I tried it",
                         "we live on the 5th floor",
                         "Last Friday's workshop"};
  for (const char* text : cases) {
    Analysis a = analyse(text, now());
    EXPECT_TRUE(a.reminders.empty()) << text << " → " << (a.reminders.empty() ? "" : a.reminders[0].at);
  }
}

TEST(OrganiseLanguages, LabelledNotesKeepOneLabelInTheirTitles) {
  struct Case {
    const char* text;
    const char* title;
    const char* deep;
  } cases[] = {
      {"想法：做一个记账小程序", "想法：做一个记账小程序", "想法：做一个记账小程序"},
      {"灵感：做一个只记三件好事的日记", "灵感：做一个只记三件好事的日记", "想法：做一个只记三件好事的日记"},
      {"Idea: a shared playlist for focus time", "a shared playlist for focus time",
       "想法：a shared playlist for focus time"},
      // A colon after an ordinary word still ends the title.
      {"Groceries: eggs, spinach, rice", "Groceries", "生活：Groceries"},
  };
  for (const auto& c : cases) {
    Analysis a = analyse(c.text, now());
    EXPECT_EQ(a.title, c.title) << c.text;
    EXPECT_EQ(deep_read(c.text, a).title, c.deep) << c.text;
  }
}

TEST(OrganiseLanguages, EverydayCompoundsStayWhole) {
  for (const char* compound : {"橘猫", "降噪耳机", "动态规划", "扫地机器人"}) {
    auto ws = words(std::string("楼下那只") + compound + "又来了");
    EXPECT_TRUE(contains(ws, compound)) << compound << " → " << joined(ws);
  }
  // A compound that recurs is a concept of the note.
  Analysis a = analyse("楼下那只橘猫又胖了，橘猫真能吃", now());
  EXPECT_EQ(a.category_raw, "橘猫");
  EXPECT_EQ(joined(a.entities), "concept:橘猫");
}

TEST(OrganiseLanguages, LearnedEnglishWordsMatchTheirPlurals) {
  UserContext ctx = now();
  ctx.learned_categories["ukulele"] = "爱好";
  EXPECT_EQ(analyse("Restrung both ukuleles", ctx).category, "爱好");
  EXPECT_EQ(analyse("周末 ukulele 练一下", ctx).category, "爱好");
  EXPECT_EQ(analyse("Restrung both ukuleles", now()).category, "");
}

}  // namespace
}  // namespace qlet::organise
