#include "service/organise/entity_records.h"

#include <algorithm>
#include <map>
#include <set>

#include "service/crypto.h"
#include "service/organise/civil.h"
#include "service/organise/text.h"

namespace qlet::organise::entity_records {

namespace {

constexpr int kMinMentions = 3;
constexpr int kMinDays = 2;
constexpr int64_t kGapDays = 14;

std::string entityId(const std::string& user, const std::string& kind, const std::string& name) {
  return "e" + service::digest(kind + "\x1f" + text::lower(name), user).substr(0, 16);
}

struct Mention {
  std::string fragmentId, entityId, kind, name, capturedAt;
};

std::vector<Mention> mentions(store::Conn& c, const std::string& user) {
  std::vector<Mention> out;
  auto s = c.query(
      "SELECT fragment_id, entity_id, kind, name, captured_at FROM org_mentions WHERE user_id = ?1 "
      "ORDER BY captured_at, fragment_id",
      user);
  while (s.next()) out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)});
  return out;
}

struct Summary {
  std::string id, kind;
  std::map<std::string, int> spellings;
  std::set<std::string> days;
  int count = 0;
  std::string last;

  std::string displayName() const {
    return std::max_element(spellings.begin(), spellings.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
  }
};

// The character two person names share when they may be one person: 老王, 王总, 小王.
std::string surnameKey(const std::string& name) {
  std::u32string s = text::decode(name);
  if (s.size() >= 2 && (s[0] == U'老' || s[0] == U'小') && text::isCjk(s[1])) return text::encode(s[1]);
  if (!s.empty() && text::isCjk(s[0])) return text::encode(s[0]);
  return "";
}

std::vector<Summary> summaries(store::Conn& c, const std::string& user) {
  std::map<std::string, Summary> by;
  std::vector<std::string> order;
  for (const auto& m : mentions(c, user)) {
    auto [it, fresh] = by.try_emplace(m.entityId);
    Summary& s = it->second;
    if (fresh) s.id = m.entityId, s.kind = m.kind, order.push_back(m.entityId);
    ++s.spellings[m.name];
    // Days as the user lived them, not UTC dates.
    auto sec = civil::epochSeconds(m.capturedAt);
    s.days.insert(sec ? localDate(*sec * 1000) : m.capturedAt.substr(0, 10));
    ++s.count;
    s.last = std::max(s.last, m.capturedAt);
  }
  std::vector<Summary> out;
  for (const auto& id : order) out.push_back(std::move(by[id]));
  return out;
}

}  // namespace

json saveMentions(store::Conn& c, const std::string& user, const std::string& fragmentId,
                  const std::string& capturedAt, const std::vector<EntityMention>& found) {
  // "+user_id" keeps the check but steers SQLite to the fragment's key instead of the user index.
  c.run("DELETE FROM org_mentions WHERE fragment_id = ?1 AND +user_id = ?2", fragmentId, user);
  json refs = json::array();
  for (const auto& e : found) {
    if (c.integer("SELECT 1 FROM org_entity_rejects WHERE user_id = ?1 AND name = ?2", user, e.name)) continue;
    std::string id = entityId(user, e.kind, e.name);
    if (std::find(refs.begin(), refs.end(), id) != refs.end()) continue;
    c.run("INSERT INTO org_mentions (fragment_id, user_id, entity_id, kind, name, captured_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          fragmentId, user, id, e.kind, e.name, capturedAt);
    refs.push_back(id);
  }
  return refs;
}

json list(store::Conn& c, const std::string& user) {
  auto all = summaries(c, user);
  std::vector<const Summary*> grown;
  for (const auto& s : all)
    if (s.count >= kMinMentions && static_cast<int>(s.days.size()) >= kMinDays) grown.push_back(&s);
  std::stable_sort(grown.begin(), grown.end(), [](auto* a, auto* b) {
    if (a->count != b->count) return a->count > b->count;
    return a->last > b->last;
  });
  json out = json::array();
  for (const auto* s : grown) {
    std::string name = s->displayName();
    json aliases = json::array();
    for (const auto& [spelling, n] : s->spellings)
      if (spelling != name) aliases.push_back(spelling);
    // Other people who may be the same one wait for the user's verdict; the
    // question hangs on the better-known of the two only.
    json candidates = json::array();
    std::string key = s->kind == "person" ? surnameKey(name) : "";
    for (const auto& other : all) {
      if (key.empty() || other.id == s->id || other.kind != "person") continue;
      if (surnameKey(other.displayName()) != key) continue;
      if (other.count > s->count || (other.count == s->count && other.id < s->id)) continue;
      candidates.push_back({{"name", other.displayName()}, {"fragCount", other.count}});
    }
    out.push_back({{"id", s->id},
                   {"displayName", name},
                   {"type", s->kind},
                   {"mentionCount", s->count},
                   {"lastMentionAt", s->last},
                   {"aliases", aliases},
                   {"pendingMergeCandidates", candidates}});
  }
  return out;
}

std::optional<json> history(store::Conn& c, const std::string& user, const std::string& entityId, int64_t nowMs) {
  std::vector<Mention> own;
  for (auto& m : mentions(c, user))
    if (m.entityId == entityId) own.push_back(std::move(m));
  if (own.empty()) return std::nullopt;

  std::map<std::string, FragRow> frags;
  for (const auto& m : own)
    if (auto r = loadFragment(c, user, m.fragmentId)) frags.emplace(m.fragmentId, std::move(*r));
  std::vector<int64_t> allTimes;
  {
    auto s = c.query("SELECT captured_ms FROM org_index WHERE user_id = ?1", user);
    while (s.next()) allTimes.push_back(s.integer(0));
  }
  auto msOf = [&](const Mention& m) { return frags.count(m.fragmentId) ? frags[m.fragmentId].capturedMs : 0; };

  json gaps = json::array(), phases = json::array();
  std::vector<std::vector<const Mention*>> spans(1);
  for (size_t i = 0; i < own.size(); ++i) {
    if (i > 0) {
      int64_t a = msOf(own[i - 1]), b = msOf(own[i]);
      if (b - a >= kGapDays * 86400000) {
        int64_t between = std::count_if(allTimes.begin(), allTimes.end(), [&](int64_t t) { return t > a && t < b; });
        gaps.push_back({{"start", localDate(a)}, {"end", localDate(b)}, {"userTotalRecords", between}});
        spans.emplace_back();
      }
    }
    spans.back().push_back(&own[i]);
  }
  for (const auto& span : spans) {
    std::string start = localDate(msOf(*span.front())), end = localDate(msOf(*span.back()));
    json all = json::array();
    for (const auto* m : span)
      if (all.size() < 8) all.push_back(m->fragmentId);
    json sentences = json::array();
    sentences.push_back({{"text", "这一段提到 " + std::to_string(span.size()) + " 次。"}, {"sourceFragIds", all}});
    for (size_t i = 0; i < span.size() && i < 3; ++i) {
      const FragRow& r = frags[span[i]->fragmentId];
      std::string line = c.text("SELECT json_extract(derived, '$.summary') FROM fragments WHERE id = ?1", r.id)
                             .value_or(text::clip(r.content, 40));
      if (!line.empty()) sentences.push_back({{"text", line}, {"sourceFragIds", json::array({r.id})}});
    }
    civil::Date d = civil::parseDate(start).value_or(civil::Date{});
    std::string title = std::to_string(d.y) + " 年 " + std::to_string(d.m) + " 月起";
    phases.push_back({{"title", title}, {"start", start}, {"end", end}, {"overviewSentences", sentences}});
  }
  return json{{"gaps", gaps},
              {"phases", phases},
              {"generatedAt", civil::isoUtc(nowMs)},
              {"modelVersion", kModelVersion},
              {"nextRefreshWhen", "再被提到一次时重算"}};
}

void reject(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& name) {
  c.run("INSERT OR IGNORE INTO org_entity_rejects (user_id, name) VALUES (?1, ?2)", user, name);
  std::vector<std::pair<std::string, std::string>> gone;  // fragment, entity id
  {
    auto s = c.query("SELECT fragment_id, entity_id FROM org_mentions WHERE user_id = ?1 AND name = ?2", user, name);
    while (s.next()) gone.emplace_back(s.text(0), s.text(1));
  }
  c.run("DELETE FROM org_mentions WHERE user_id = ?1 AND name = ?2", user, name);
  for (const auto& [fragmentId, id] : gone) {
    auto row = f.text(c, user, fragmentId);
    if (!row) continue;
    json refs = json::array();
    for (const auto& r : row->derived.value("entityRefs", json::array()))
      if (r != id) refs.push_back(r);
    storeDerived(c, f, user, fragmentId, json{{"entityRefs", refs}});
  }
  touchDerived(c, user);
}

}  // namespace qlet::organise::entity_records
