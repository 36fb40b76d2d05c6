#include "service/organise/pipeline.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "repositories/change_log.h"
#include "service/civil.h"
#include "service/clock.h"
#include "service/organise/digest.h"
#include "service/organise/engine.h"
#include "service/organise/entity_records.h"
#include "service/organise/memos.h"
#include "service/organise/records.h"
#include "service/organise/topics.h"

namespace qlet::organise {

namespace {

// Organising gives way to captures and the users' own changes.
constexpr auto kBackground = store::Database::Priority::background;

// Near-duplicates are looked for among this many of the latest captures.
constexpr int kDuplicateWindow = 300;

UserContext context_for(store::Conn& c, const std::string& user, const service::Fragments::Text& t) {
  UserContext ctx;
  ctx.captured_at = t.captured_at;
  ctx.source_app = t.source_app;
  ctx.utc_offset_minutes = kUtcOffsetMinutes;
  auto tags = c.query("SELECT DISTINCT tag FROM org_tags WHERE user_id = ?1", user);
  while (tags.next()) ctx.known_tags.push_back(tags.text(0));
  auto learned = c.query("SELECT word, category FROM org_learned WHERE user_id = ?1", user);
  while (learned.next()) ctx.learned_categories[learned.text(0)] = learned.text(1);
  return ctx;
}

json mood_json(const Mood& m) { return {{"v", m.v}, {"a", m.a}, {"confidence", m.confidence}, {"hits", m.hits}}; }

constexpr const char* kCandidates =
    "SELECT id, content FROM fragments "
    "WHERE user_id = ?1 AND id != ?2 AND state != 'processing' ORDER BY captured_ms DESC LIMIT ?3";

// Similarity scores worked out before the write transaction, by the other
// fragment's id (a fragment's content never changes once captured).
using Scores = std::unordered_map<std::string, double>;

// The merge group of the closest earlier near-duplicate, made on the spot when
// that fragment had none. Scores worked out beforehand are reused, so the
// transaction (which holds up every capture queued behind it) compares texts
// only with fragments organised since.
std::string merge_group(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                        const std::string& content, const Scores& known) {
  auto s = c.query(kCandidates, user, id, kDuplicateWindow);
  double best = kDuplicateThreshold;
  std::string other_id;
  while (s.next()) {
    std::string other = s.text(0);
    auto it = known.find(other);
    double score = it != known.end() ? it->second : similarity(content, s.text(1));
    if (score < best) continue;
    best = score;
    other_id = std::move(other);
  }
  if (other_id.empty()) return "";
  std::string group =
      c.text("SELECT json_extract(derived, '$.mergeGroupId') FROM fragments WHERE id = ?1", other_id).value_or("");
  if (group.empty()) {
    group = "mg-" + other_id;
    store_derived(c, f, user, other_id, json{{"mergeGroupId", group}});
  }
  return group;
}

}  // namespace

Pipeline::Input Pipeline::read(const std::string& user, const std::string& id, bool with_candidates) {
  Input in;
  db_.read([&](store::Conn& c) {
    in.text = fragments_.text(c, user, id);
    if (!in.text) return;
    in.ctx = context_for(c, user, *in.text);
    if (!with_candidates) return;
    auto s = c.query(kCandidates, user, id, kDuplicateWindow);
    while (s.next()) in.candidates.emplace_back(s.text(0), s.text(1));
  });
  return in;
}

std::vector<Pipeline::Item> Pipeline::organise(const std::vector<Item>& items, int64_t now_ms) {
  struct Work {
    const Item* item;
    service::Fragments::Text text;
    Analysis analysis;
    Scores scores;
  };
  std::vector<Work> work;
  for (const auto& item : items) {
    auto in = read(item.user, item.id, true);
    if (!in.text || in.text->state != "processing") continue;
    Analysis a = analyse(in.text->content, in.ctx);
    Scores scores;
    for (const auto& [other, content] : in.candidates)
      scores.try_emplace(other, similarity(in.text->content, content));
    work.push_back({&item, std::move(*in.text), std::move(a), std::move(scores)});
  }
  if (work.empty()) return {};
  // Fragments of the batch become candidates for the ones after them.
  for (size_t i = 0; i < work.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (work[j].item->user == work[i].item->user)
        work[i].scores.try_emplace(work[j].item->id, similarity(work[i].text.content, work[j].text.content));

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
                     {"categoryRaw", a.category_raw.empty() ? json(nullptr) : json(a.category_raw)},
                     {"tags", a.tags},
                     {"entityRefs", entity_records::save_mentions(c, user, id, w.text.captured_at, a.entities)},
                     {"title", a.title},
                     {"summary", a.summary},
                     {"formatted", a.formatted},
                     {"contextDesc", a.context_desc},
                     {"mood", mood_json(a.mood)},
                     {"aiGenerated", true},
                     {"processLocation", "cloud"},
                     {"modelVersion", kModelVersion},
                     {"promptVersion", kPromptVersion}};
      if (auto group = merge_group(c, fragments_, user, id, w.text.content, w.scores); !group.empty())
        fields["mergeGroupId"] = group;
      // What the user corrected while the fragment waited stays as they left it.
      {
        auto corrected = c.query("SELECT field FROM org_corrected WHERE fragment_id = ?1", id);
        while (corrected.next()) fields.erase(corrected.text(0));
      }
      store_derived(c, fragments_, user, id, fields, "ready");
      int64_t captured_ms = civil::parse_iso(w.text.captured_at).value_or(now_ms);
      memos::save_reminders(c, user, id, captured_ms, a.reminders);
      digest::charge(c, user, "整理", now_ms);
      users.insert(user);
      done.push_back(*w.item);
    }
    for (const auto& user : users) {
      topics::reconcile(c, user, now_ms);
      touch_derived(c, user);
    }
    return done;
  }, kBackground);
}

void Pipeline::deepen(const std::vector<Item>& items, int64_t now_ms) {
  std::vector<std::pair<const Item*, json>> readings;
  for (const auto& item : items) {
    auto in = read(item.user, item.id, false);
    if (!in.text || in.text->state == "processing" || in.text->derived.contains("deep")) continue;
    DeepReading d = deep_read(in.text->content, analyse(in.text->content, in.ctx));
    readings.emplace_back(&item, json{{"title", d.title}, {"nature", d.nature}, {"style", d.style},
                                      {"memoSuppressed", d.memo_suppressed}});
  }
  if (readings.empty()) return;
  db_.write([&](store::Conn& c) {
    for (const auto& [item, deep] : readings)
      if (store_derived(c, fragments_, item->user, item->id, json{{"deep", deep}}))
        digest::charge(c, item->user, "深读", now_ms);
  }, kBackground);
}

void Pipeline::refresh(const std::string& user, int64_t now_ms) {
  db_.write([&](store::Conn& c) {
    topics::reconcile(c, user, now_ms);
    repo::change_log::record_collection(c, user, "memos");
    touch_derived(c, user);
  }, kBackground);
}

}  // namespace qlet::organise
