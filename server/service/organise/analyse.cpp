// analyse() and deep_read(): the rules put together for one fragment.
#include <algorithm>

#include "service/organise/engine.h"
#include "service/organise/rules.h"
#include "service/organise/text.h"

namespace qlet::organise {

namespace {

constexpr size_t kMaxTags = 5;

// Hashtags first, then the user's existing tags the text mentions, then the
// topic words among the rule keywords that scored (with the noun that makes
// a compound of them), the places of a trip, the things and projects the note
// names, and its other noun phrases. A feeling word is the topic only of a
// note that names nothing else.
std::vector<std::string> tags_for(const std::string& input, const std::string& lowered,
                                  const rules::Classified& classified, const std::vector<EntityMention>& entities,
                                  const std::vector<std::string>& words, const std::vector<std::string>& keywords,
                                  const UserContext& ctx) {
  std::vector<std::string> tags;
  auto add = [&](const std::string& t) {
    if (t.empty() || tags.size() >= kMaxTags) return;
    std::string key = text::lower(t);
    // One tag per thing: "kindle" already says "kindle paperwhite".
    for (const auto& have : tags) {
      std::string h = text::lower(have);
      if (h == key || key.find(h) != std::string::npos || h.find(key) != std::string::npos) return;
    }
    // Reuse the spelling the user already has for this tag.
    for (const auto& known : ctx.known_tags)
      if (text::lower(known) == key) {
        tags.push_back(known);
        return;
      }
    tags.push_back(t);
  };
  for (const auto& h : rules::hashtags(input)) add(h);
  for (const auto& known : ctx.known_tags) {
    std::string k = text::lower(known);
    if (text::length(k) >= 2 && lowered.find(k) != std::string::npos) add(known);
  }
  std::string feeling;
  for (const auto& k : classified.matched) {
    if (tags.size() >= 3) break;
    if (rules::is_feeling_word(k)) {
      if (feeling.empty()) feeling = k;
      continue;
    }
    if (text::length(k) >= 2 && !rules::is_cue_word(k)) add(rules::compound_over(k, input));
  }
  if (classified.category == "旅行")
    for (const auto& p : rules::places(input))
      if (tags.size() < 3) add(p);
  for (const auto& e : entities) {
    if (tags.size() >= 2) break;
    if (e.kind == "item" || e.kind == "project") add(e.name);
  }
  // A part of a named thing is no topic of its own ("戴森" of "戴森吹风机").
  auto part_of_entity = [&](const std::string& p) {
    return std::any_of(entities.begin(), entities.end(), [&](const EntityMention& e) {
      return (e.kind == "item" || e.kind == "project") && text::lower(e.name).find(text::lower(p)) != std::string::npos;
    });
  };
  for (const auto& p : rules::noun_phrases(input, words))
    if (tags.size() < 2 && !rules::is_cue_word(p) && !part_of_entity(p)) add(p);
  if (tags.empty() && !feeling.empty()) add(feeling);
  // Nothing named the topic: the note's strongest noun-looking word does.
  if (tags.empty())
    for (const auto& k : keywords)
      if (rules::topic_word(k)) {
        add(k);
        break;
      }
  return tags;
}

std::string part_of_day(int hour) {
  if (hour < 5) return "凌晨";
  if (hour < 9) return "早上";
  if (hour < 12) return "上午";
  if (hour < 14) return "中午";
  if (hour < 18) return "下午";
  return "晚上";
}

std::string context_for(const UserContext& ctx) {
  static const char* weekdays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  auto at = civil::local_moment(ctx.captured_at, ctx.utc_offset_minutes);
  std::string when = at ? std::string(weekdays[civil::weekday(at->date) - 1]) + part_of_day(at->hour) : "";
  std::string app = text::trim(ctx.source_app);
  if (!app.empty()) return when + (when.empty() ? "" : "，") + "在「" + app + "」里随手记下";
  return when.empty() ? "随手记下" : when + "随手记下";
}

bool mentions(const std::string& lowered, std::initializer_list<const char*> cues) {
  return std::any_of(cues.begin(), cues.end(), [&](const char* c) { return lowered.find(c) != std::string::npos; });
}

// "想法：做一个记账小程序" already carries a label; the deep title puts its own
// in front, so the note's is dropped rather than repeated.
std::string without_label(const std::string& title) {
  for (const char* colon : {"：", ":"}) {
    size_t at = title.find(colon);
    if (at == std::string::npos) continue;
    std::string rest = text::trim(title.substr(at + std::string(colon).size()));
    if (rules::is_label(title.substr(0, at)) && !rest.empty()) return rest;
  }
  return title;
}

}  // namespace

Analysis analyse(const std::string& input, const UserContext& ctx) {
  Analysis a;
  std::string lowered = text::lower(input);
  std::vector<std::string> ws = words(input);
  auto classified = rules::classify(lowered, ws, ctx.learned_categories);
  a.category = classified.category;
  a.category_raw = classified.category.empty() ? classified.raw : "";
  a.keywords = rules::keywords(ws);
  a.entities = rules::entities(input, ws);
  a.tags = tags_for(input, lowered, classified, a.entities, ws, a.keywords, ctx);
  // Title, summary and reminder clauses read the tidied text, whose list
  // and heading marks they know how to drop.
  a.formatted = rules::tidy(input);
  a.title = rules::title_of(a.formatted);
  a.summary = rules::summary_of(a.formatted);
  a.context_desc = context_for(ctx);
  if (auto now = civil::local_moment(ctx.captured_at, ctx.utc_offset_minutes))
    a.reminders = rules::reminders(a.formatted, *now);
  a.mood = rules::mood(input);
  return a;
}

DeepReading deep_read(const std::string& input, const Analysis& a) {
  DeepReading d;
  std::string lowered = text::lower(input);
  bool question = mentions(lowered, {"?", "？", "为什么", "怎么办", "要不要", "how do", "why "});
  bool quote = mentions(lowered, {"“", "\"", "摘抄", "书里说", "原话", "quote"}) || a.category == "阅读";
  bool feeling = a.mood.hits >= 2 || a.category == "情绪";
  bool idea = a.category == "灵感" || mentions(lowered, {"如果", "也许", "或许", "what if", "maybe"});
  if (!a.reminders.empty()) d.nature = "待办";
  else if (feeling) d.nature = "情绪";
  else if (question) d.nature = "问题";
  else if (quote) d.nature = "摘录";
  else if (idea) d.nature = "想法";
  else d.nature = "记录";
  if (mentions(lowered, {"哈哈", "笑死", "233", "lol", "haha", "😂", "🤣"})) d.style = "幽默";
  else if (a.mood.hits > 0 && a.mood.v < 0.35) d.style = "温和";
  else d.style = "原味";
  // Feelings and quotations are kept, not turned into chores.
  d.memo_suppressed = d.nature == "情绪" || d.nature == "摘录";
  std::string head = d.nature == "记录" ? (a.category.empty() ? "随记" : a.category) : d.nature;
  std::string body = a.title.empty() ? text::clip(rules::plain_line(input), 16) : a.title;
  d.title = head + "：" + without_label(body);
  return d;
}

}  // namespace qlet::organise
