#include "service/organise/pipeline.h"

#include <set>
#include <vector>

#include "service/changes.h"
#include "service/clock.h"
#include "service/organise/digest.h"
#include "service/organise/engine.h"
#include "service/organise/entity_records.h"
#include "service/organise/memos.h"
#include "service/organise/records.h"
#include "service/organise/topics.h"

namespace qlet::organise {

namespace {

// Near-duplicates are looked for among this many of the latest captures.
constexpr int kDuplicateWindow = 300;

UserContext contextFor(store::Conn& c, const std::string& user, const service::Fragments::Text& t) {
  UserContext ctx;
  ctx.capturedAt = t.captured_at;
  ctx.sourceApp = t.source_app;
  ctx.utcOffsetMinutes = kUtcOffsetMinutes;
  auto tags = c.query("SELECT DISTINCT tag FROM org_tags WHERE user_id = ?1", user);
  while (tags.next()) ctx.knownTags.push_back(tags.text(0));
  auto learned = c.query("SELECT word, category FROM org_learned WHERE user_id = ?1", user);
  while (learned.next()) ctx.learnedCategories[learned.text(0)] = learned.text(1);
  return ctx;
}

json moodJson(const Mood& m) { return {{"v", m.v}, {"a", m.a}, {"confidence", m.confidence}, {"hits", m.hits}}; }

// The merge group of the closest earlier near-duplicate, made on the spot when
// that fragment had none.
std::string mergeGroup(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                       const std::string& content) {
  auto s = c.query(
      "SELECT id, content, json_extract(derived, '$.mergeGroupId') FROM fragments "
      "WHERE user_id = ?1 AND id != ?2 AND state != 'processing' ORDER BY captured_ms DESC LIMIT ?3",
      user, id, kDuplicateWindow);
  double best = kDuplicateThreshold;
  std::string otherId, group;
  while (s.next()) {
    double score = similarity(content, s.text(1));
    if (score < best) continue;
    best = score;
    otherId = s.text(0);
    group = s.is_null(2) ? "" : s.text(2);
  }
  if (otherId.empty()) return "";
  if (group.empty()) {
    group = "mg-" + otherId;
    storeDerived(c, f, user, otherId, json{{"mergeGroupId", group}});
  }
  return group;
}

}  // namespace

Pipeline::Input Pipeline::read(const std::string& user, const std::string& id) {
  Input in;
  db_.read([&](store::Conn& c) {
    in.text = fragments_.text(c, user, id);
    if (in.text) in.ctx = contextFor(c, user, *in.text);
  });
  return in;
}

std::vector<Pipeline::Item> Pipeline::organise(const std::vector<Item>& items, int64_t nowMs) {
  struct Work {
    const Item* item;
    service::Fragments::Text text;
    Analysis analysis;
  };
  std::vector<Work> work;
  for (const auto& item : items) {
    auto [text, ctx] = read(item.user, item.id);
    if (!text || text->state != "processing") continue;
    Analysis a = analyse(text->content, ctx);
    work.push_back({&item, std::move(*text), std::move(a)});
  }
  if (work.empty()) return {};

  // One transaction (one commit) for the whole batch; topics are brought in
  // line once per user at the end.
  return db_.write([&](store::Conn& c) {
    std::vector<Item> done;
    std::set<std::string> users;
    for (const auto& w : work) {
      const std::string &user = w.item->user, &id = w.item->id;
      const Analysis& a = w.analysis;
      auto now = fragments_.text(c, user, id);
      if (!now || now->state != "processing") continue;
      json fields = {{"category", topics::resolve(c, user, a.category)},
                     {"categoryRaw", a.categoryRaw.empty() ? json(nullptr) : json(a.categoryRaw)},
                     {"tags", a.tags},
                     {"entityRefs", entity_records::saveMentions(c, user, id, w.text.captured_at, a.entities)},
                     {"title", a.title},
                     {"summary", a.summary},
                     {"formatted", a.formatted},
                     {"contextDesc", a.contextDesc},
                     {"mood", moodJson(a.mood)},
                     {"aiGenerated", true},
                     {"processLocation", "cloud"},
                     {"modelVersion", kModelVersion},
                     {"promptVersion", kPromptVersion}};
      if (auto group = mergeGroup(c, fragments_, user, id, w.text.content); !group.empty())
        fields["mergeGroupId"] = group;
      // What the user corrected while the fragment waited stays as they left it.
      {
        auto corrected = c.query("SELECT field FROM org_corrected WHERE fragment_id = ?1", id);
        while (corrected.next()) fields.erase(corrected.text(0));
      }
      storeDerived(c, fragments_, user, id, fields, "ready");
      int64_t capturedMs = service::parse_iso(w.text.captured_at).value_or(nowMs);
      memos::saveReminders(c, user, id, capturedMs, a.reminders);
      digest::charge(c, user, "整理", nowMs);
      users.insert(user);
      done.push_back(*w.item);
    }
    for (const auto& user : users) {
      topics::reconcile(c, user, nowMs);
      touchDerived(c, user);
    }
    return done;
  });
}

void Pipeline::deepen(const std::string& user, const std::string& id, int64_t nowMs) {
  auto [text, ctx] = read(user, id);
  if (!text || text->state == "processing" || text->derived.contains("deep")) return;
  Analysis a = analyse(text->content, ctx);
  DeepReading d = deepRead(text->content, a);
  db_.write([&](store::Conn& c) {
    json deep = {{"title", d.title}, {"nature", d.nature}, {"style", d.style}, {"memoSuppressed", d.memoSuppressed}};
    if (storeDerived(c, fragments_, user, id, json{{"deep", deep}})) digest::charge(c, user, "深读", nowMs);
  });
}

void Pipeline::refresh(const std::string& user, int64_t nowMs) {
  db_.write([&](store::Conn& c) {
    topics::reconcile(c, user, nowMs);
    service::record_collection(c, user, "memos");
    touchDerived(c, user);
  });
}

}  // namespace qlet::organise
