#include "service/organise/pipeline.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "repositories/change_log.h"
#include "repositories/fragments.h"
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

// The user's distinct tags, in order, each found by one step down the
// vocabulary index: the cost follows the number of distinct tags, not of
// tagged fragments.
constexpr const char* kKnownTags =
    "WITH RECURSIVE known(tag) AS ("
    "SELECT min(tag) FROM org_tags WHERE user_id = ?1 "
    "UNION ALL SELECT (SELECT min(tag) FROM org_tags WHERE user_id = ?1 AND tag > known.tag) FROM known "
    "WHERE known.tag IS NOT NULL) "
    "SELECT tag FROM known WHERE tag IS NOT NULL";

// The deeper reading does not look at tags, so it goes without the user's.
UserContext context_for(store::Conn& c, const std::string& user, bool with_tags) {
  UserContext ctx;
  ctx.utc_offset_minutes = kUtcOffsetMinutes;
  if (with_tags) {
    auto tags = c.query(kKnownTags, user);
    while (tags.next()) ctx.known_tags.push_back(tags.text(0));
  }
  auto learned = c.query("SELECT word, category FROM org_learned WHERE user_id = ?1", user);
  while (learned.next()) ctx.learned_categories[learned.text(0)] = learned.text(1);
  return ctx;
}

// The user's context for one fragment: the capture moment and app are its own.
UserContext context_of(UserContext ctx, const service::Fragments::Text& t) {
  ctx.captured_at = t.captured_at;
  ctx.source_app = t.source_app;
  return ctx;
}

json mood_json(const Mood& m) { return {{"v", m.v}, {"a", m.a}, {"confidence", m.confidence}, {"hits", m.hits}}; }

// Similarity scores worked out before the write transaction (a fragment's
// content never changes once captured): one a candidate, in the user's order
// of them, and one for each fragment of the user earlier in the batch. In
// vectors, not a map by id: a batch scores ~300 candidates for each of its
// fragments, and the map's nodes and key copies showed in the profile.
struct Scores {
  const std::unordered_map<std::string_view, size_t>* slots;  // candidate id → its place
  std::vector<double> of_candidates;
  std::vector<std::pair<std::string_view, double>> of_batch;

  std::optional<double> find(const std::string& id) const {
    if (auto it = slots->find(id); it != slots->end()) return of_candidates[it->second];
    for (const auto& [other, score] : of_batch)
      if (other == id) return score;
    return std::nullopt;
  }
};

// Each user's near-duplicate window inside the write transaction: read once
// per user, then kept as the query would give it while the batch's fragments
// become organised (nothing else changes the window while the transaction
// holds it).
class Windows {
 public:
  using Window = std::vector<std::pair<int64_t, std::string>>;  // captured_ms, id; newest first

  const Window& of(store::Conn& c, const std::string& user) {
    auto it = by_user_.find(user);
    if (it != by_user_.end()) return it->second;
    Window w;
    auto s = c.query(kWindowQuery, user, kDuplicateWindow);
    while (s.next()) w.emplace_back(s.integer(1), s.text(0));
    return by_user_.emplace(user, std::move(w)).first->second;
  }

  // `id` became organised: it enters its user's window in order.
  void organised(const std::string& user, int64_t captured_ms, const std::string& id) {
    auto it = by_user_.find(user);
    if (it == by_user_.end()) return;
    Window& w = it->second;
    auto at = std::find_if(w.begin(), w.end(), [&](const auto& e) { return e.first <= captured_ms; });
    // A tie in time is ordered by the engine's own comparison of ids: read it again.
    if (at != w.end() && at->first == captured_ms) {
      by_user_.erase(it);
      return;
    }
    if (at == w.end() && w.size() >= static_cast<size_t>(kDuplicateWindow)) return;
    w.emplace(at, captured_ms, id);
    if (w.size() > static_cast<size_t>(kDuplicateWindow)) w.pop_back();
  }

 private:
  std::unordered_map<std::string, Window> by_user_;
};

// The merge group of the closest earlier near-duplicate in `window`, made on
// the spot when that fragment had none. Scores worked out beforehand are
// reused, so the transaction (which holds up every capture queued behind it)
// reads and compares texts only of fragments organised since.
std::string merge_group(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                        const Windows::Window& window, const Shingles& content, const Scores& known) {
  double best = kDuplicateThreshold;
  const std::string* other_id = nullptr;
  for (const auto& [at, other] : window) {
    if (other == id) continue;
    const auto found = known.find(other);
    double score = found ? *found : similarity(content, shingles_of(c, other));
    if (score < best) continue;
    best = score;
    other_id = &other;
  }
  if (!other_id) return "";
  const std::string other = *other_id;
  std::string group =
      c.text("SELECT json_extract(derived, '$.mergeGroupId') FROM fragments WHERE id = ?1", other).value_or("");
  if (group.empty()) {
    group = "mg-" + other;
    store_derived(c, f, user, other, json{{"mergeGroupId", group}});
  }
  return group;
}

}  // namespace

std::vector<std::optional<service::Fragments::Text>> Pipeline::read(const std::vector<Item>& items,
                                                                     bool organising, Users& users) {
  std::vector<std::optional<service::Fragments::Text>> texts;
  if (items.empty()) return texts;  // a pass with nothing to do takes no reader
  db_.read([&](store::Conn& c) {
    for (const auto& item : items) {
      texts.push_back(fragments_.text(c, item.user, item.id));
      if (!texts.back() || users.count(item.user)) continue;
      UserInput& in = users[item.user];
      in.ctx = context_for(c, item.user, organising);
      if (!organising) continue;
      in.candidates = candidates_.window(c, item.user, kDuplicateWindow);
      for (size_t i = 0; i < in.candidates.size(); ++i) in.slots.emplace(in.candidates[i].first, i);
    }
  });
  return texts;
}

// A batch to organise, read and analysed outside the write transaction.
struct Pipeline::Organising {
  struct Work {
    const Item* item;
    service::Fragments::Text text;
    Shingles shingled;
    Analysis analysis;
    Scores scores;
  };
  Users users;
  std::vector<Work> work;
};

// A batch's deeper readings, worked out outside the write transaction.
struct Pipeline::Deepening {
  std::vector<std::pair<const Item*, json>> readings;
};

void Pipeline::prepare(Organising& o, const std::vector<Item>& items) {
  auto texts = read(items, true, o.users);
  for (size_t i = 0; i < items.size(); ++i) {
    auto& text = texts[i];
    if (!text || text->state != "processing") continue;
    UserInput& in = o.users[items[i].user];
    Shingles shingled = shingles(text->content);
    Organising::Work w{&items[i], std::move(*text), std::move(shingled), {}, {&in.slots, {}, {}}};
    w.analysis = analyse(w.text.content, context_of(in.ctx, w.text));
    // The tags this fragment brings are known to the next of its user's, as
    // they would be had it been organised alone.
    for (const auto& tag : w.analysis.tags)
      if (std::find(in.ctx.known_tags.begin(), in.ctx.known_tags.end(), tag) == in.ctx.known_tags.end())
        in.ctx.known_tags.push_back(tag);
    w.scores.of_candidates.reserve(in.candidates.size());
    for (const auto& [other, shingled] : in.candidates)
      w.scores.of_candidates.push_back(similarity(w.shingled, *shingled));
    // Fragments of the batch become candidates for the ones after them.
    for (const auto& earlier : o.work)
      if (earlier.item->user == w.item->user)
        w.scores.of_batch.emplace_back(earlier.item->id, similarity(w.shingled, earlier.shingled));
    o.work.push_back(std::move(w));
  }
}

// Topics, the ledger and the derived collections are brought in line once
// per user at the end.
std::vector<Pipeline::Item> Pipeline::write(store::Conn& c, const Organising& o, int64_t now_ms) {
  std::vector<Item> done;
  std::map<std::string, int64_t> organised;  // by user
  Windows windows;
  for (const auto& w : o.work) {
    const std::string &user = w.item->user, &id = w.item->id;
    const Analysis& a = w.analysis;
    auto now = repo::fragments::state(c, user, id);
    if (!now || *now != "processing") continue;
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
    if (auto group = merge_group(c, fragments_, user, id, windows.of(c, user), w.shingled, w.scores); !group.empty())
      fields["mergeGroupId"] = group;
    // What the user corrected while the fragment waited stays as they left it.
    {
      auto corrected = c.query("SELECT field FROM org_corrected WHERE fragment_id = ?1", id);
      while (corrected.next()) fields.erase(corrected.text(0));
    }
    store_derived(c, fragments_, user, id, fields, "ready");
    windows.organised(user, w.text.captured_ms, id);
    memos::save_reminders(c, user, id, w.text.captured_ms, a.reminders);
    ++organised[user];
    done.push_back(*w.item);
  }
  for (const auto& [user, n] : organised) {
    digest::charge(c, user, "整理", now_ms, n);
    topics::reconcile(c, user, now_ms);
    touch_derived(c, user);
  }
  return done;
}

void Pipeline::prepare(Deepening& d, const std::vector<Item>& items) {
  Users users;
  auto texts = read(items, false, users);
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& text = texts[i];
    if (!text || text->state == "processing" || text->derived.contains("deep")) continue;
    DeepReading r = deep_read(text->content, analyse(text->content, context_of(users[items[i].user].ctx, *text)));
    d.readings.emplace_back(&items[i], json{{"title", r.title}, {"nature", r.nature}, {"style", r.style},
                                            {"memoSuppressed", r.memo_suppressed}});
  }
}

void Pipeline::write(store::Conn& c, const Deepening& d, int64_t now_ms) {
  std::map<std::string, int64_t> deepened;  // by user
  for (const auto& [item, deep] : d.readings)
    if (store_derived(c, fragments_, item->user, item->id, json{{"deep", deep}})) ++deepened[item->user];
  for (const auto& [user, n] : deepened) digest::charge(c, user, "深读", now_ms, n);
}

std::vector<Pipeline::Item> Pipeline::organise(const std::vector<Item>& items, int64_t now_ms, const Also& also) {
  return organise_and_deepen(items, {}, now_ms, also);
}

void Pipeline::deepen(const std::vector<Item>& items, int64_t now_ms, const Also& also) {
  organise_and_deepen({}, items, now_ms, also);
}

std::vector<Pipeline::Item> Pipeline::organise_and_deepen(const std::vector<Item>& to_organise,
                                                          const std::vector<Item>& to_deepen, int64_t now_ms,
                                                          const Also& also) {
  Organising o;
  prepare(o, to_organise);
  Deepening d;
  prepare(d, to_deepen);
  if (o.work.empty() && d.readings.empty() && !also) return {};
  return db_.write([&](store::Conn& c) {
    auto done = write(c, o, now_ms);
    write(c, d, now_ms);
    if (also) also(c);
    return done;
  }, kBackground);
}

void Pipeline::refresh(const std::string& user, int64_t now_ms, const Also& also) {
  db_.write([&](store::Conn& c) {
    topics::reconcile(c, user, now_ms);
    repo::change_log::record_collection(c, user, "memos");
    touch_derived(c, user);
    if (also) also(c);
  }, kBackground);
}

}  // namespace qlet::organise
