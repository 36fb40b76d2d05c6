#include "service/organise/entity_records.h"

#include <algorithm>
#include <map>
#include <set>

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/crypto.h"
#include "service/civil.h"
#include "service/organise/text.h"

namespace qlet::organise::entity_records {

namespace {

constexpr int kMinMentions = 3;
constexpr int kMinDays = 2;
constexpr int64_t kGapDays = 14;

std::string entity_id(const std::string& user, const std::string& kind, const std::string& name) {
  return "e" + service::digest(kind + "\x1f" + text::lower(name), user).substr(0, 16);
}

struct Mention {
  std::string fragment_id, entity_id, kind, name, captured_at;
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

  std::string display_name() const {
    return std::max_element(spellings.begin(), spellings.end(), [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
  }
};

// The character two person names share when they may be one person: 老王, 王总, 小王.
std::string surname_key(const std::string& name) {
  std::u32string s = text::decode(name);
  if (s.size() >= 2 && (s[0] == U'老' || s[0] == U'小') && text::is_cjk(s[1])) return text::encode(s[1]);
  if (!s.empty() && text::is_cjk(s[0])) return text::encode(s[0]);
  return "";
}

std::vector<Summary> summaries(store::Conn& c, const std::string& user) {
  std::map<std::string, Summary> by;
  std::vector<std::string> order;
  for (const auto& m : mentions(c, user)) {
    auto [it, fresh] = by.try_emplace(m.entity_id);
    Summary& s = it->second;
    if (fresh) s.id = m.entity_id, s.kind = m.kind, order.push_back(m.entity_id);
    ++s.spellings[m.name];
    // Days as the user lived them, not UTC dates.
    auto sec = civil::epoch_seconds(m.captured_at);
    s.days.insert(sec ? local_date(*sec * 1000) : m.captured_at.substr(0, 10));
    ++s.count;
    s.last = std::max(s.last, m.captured_at);
  }
  std::vector<Summary> out;
  for (const auto& id : order) out.push_back(std::move(by[id]));
  return out;
}

// Where the user's merges sent an entity: itself when it was never merged.
std::string merged_into(store::Conn& c, const std::string& user, const std::string& id) {
  return c.text("SELECT into_id FROM org_entity_links WHERE user_id = ?1 AND from_id = ?2", user, id).value_or(id);
}

// The ids of two entities the user kept apart, smaller first.
std::pair<std::string, std::string> pair_of(const std::string& a, const std::string& b) {
  return a < b ? std::pair{a, b} : std::pair{b, a};
}

std::set<std::pair<std::string, std::string>> kept_apart(store::Conn& c, const std::string& user) {
  std::set<std::pair<std::string, std::string>> out;
  auto s = c.query("SELECT a, b FROM org_entity_distinct WHERE user_id = ?1", user);
  while (s.next()) out.emplace(s.text(0), s.text(1));
  return out;
}

// The entity and the candidate a verdict is about, by id and by the name the list shows.
std::pair<Summary, Summary> verdict_pair(store::Conn& c, const std::string& user, const std::string& entity_id,
                                         const std::string& candidate) {
  auto all = summaries(c, user);
  auto entity = std::find_if(all.begin(), all.end(), [&](const Summary& s) { return s.id == entity_id; });
  if (entity == all.end()) http::not_found("找不到这个实体");
  auto other = std::find_if(all.begin(), all.end(),
                            [&](const Summary& s) { return s.id != entity_id && s.display_name() == candidate; });
  if (other == all.end())
    other = std::find_if(all.begin(), all.end(),
                         [&](const Summary& s) { return s.id != entity_id && s.spellings.count(candidate); });
  if (other == all.end()) http::not_found("找不到「" + candidate + "」");
  return {*entity, *other};
}

}  // namespace

json save_mentions(store::Conn& c, const std::string& user, const std::string& fragment_id,
                   const std::string& captured_at, const std::vector<EntityMention>& found) {
  // The cast keeps the check but steers SQLite to the fragment's key instead of the user index.
  c.run("DELETE FROM org_mentions WHERE fragment_id = ?1 AND CAST(user_id AS TEXT) = ?2", fragment_id, user);
  json refs = json::array();
  for (const auto& e : found) {
    if (c.integer("SELECT 1 FROM org_entity_rejects WHERE user_id = ?1 AND name = ?2", user, e.name)) continue;
    std::string id = merged_into(c, user, entity_id(user, e.kind, e.name));
    if (std::find(refs.begin(), refs.end(), id) != refs.end()) continue;
    c.run("INSERT INTO org_mentions (fragment_id, user_id, entity_id, kind, name, captured_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          fragment_id, user, id, e.kind, e.name, captured_at);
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
  auto apart = kept_apart(c, user);
  json out = json::array();
  for (const auto* s : grown) {
    std::string name = s->display_name();
    json aliases = json::array();
    for (const auto& [spelling, n] : s->spellings)
      if (spelling != name) aliases.push_back(spelling);
    // Other people who may be the same one wait for the user's verdict; the
    // question hangs on the better-known of the two only.
    json candidates = json::array();
    std::string key = s->kind == "person" ? surname_key(name) : "";
    for (const auto& other : all) {
      if (key.empty() || other.id == s->id || other.kind != "person") continue;
      if (surname_key(other.display_name()) != key || apart.count(pair_of(s->id, other.id))) continue;
      if (other.count > s->count || (other.count == s->count && other.id < s->id)) continue;
      candidates.push_back({{"name", other.display_name()}, {"fragCount", other.count}});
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

std::optional<json> history(store::Conn& c, const std::string& user, const std::string& entity_id, int64_t now_ms) {
  std::vector<Mention> own;
  for (auto& m : mentions(c, user))
    if (m.entity_id == entity_id) own.push_back(std::move(m));
  if (own.empty()) return std::nullopt;

  std::map<std::string, FragRow> frags;
  for (const auto& m : own)
    if (auto r = load_fragment(c, user, m.fragment_id)) frags.emplace(m.fragment_id, std::move(*r));
  std::vector<int64_t> all_times;
  {
    auto s = c.query("SELECT captured_ms FROM org_index WHERE user_id = ?1", user);
    while (s.next()) all_times.push_back(s.integer(0));
  }
  auto ms_of = [&](const Mention& m) { return frags.count(m.fragment_id) ? frags[m.fragment_id].captured_ms : 0; };

  json gaps = json::array(), phases = json::array();
  std::vector<std::vector<const Mention*>> spans(1);
  for (size_t i = 0; i < own.size(); ++i) {
    if (i > 0) {
      int64_t a = ms_of(own[i - 1]), b = ms_of(own[i]);
      if (b - a >= kGapDays * 86400000) {
        int64_t between = std::count_if(all_times.begin(), all_times.end(), [&](int64_t t) { return t > a && t < b; });
        gaps.push_back({{"start", local_date(a)}, {"end", local_date(b)}, {"userTotalRecords", between}});
        spans.emplace_back();
      }
    }
    spans.back().push_back(&own[i]);
  }
  for (const auto& span : spans) {
    std::string start = local_date(ms_of(*span.front())), end = local_date(ms_of(*span.back()));
    json all = json::array();
    for (const auto* m : span)
      if (all.size() < 8) all.push_back(m->fragment_id);
    json sentences = json::array();
    sentences.push_back({{"text", "这一段提到 " + std::to_string(span.size()) + " 次。"}, {"sourceFragIds", all}});
    for (size_t i = 0; i < span.size() && i < 3; ++i) {
      const FragRow& r = frags[span[i]->fragment_id];
      std::string line = c.text("SELECT json_extract(derived, '$.summary') FROM fragments WHERE id = ?1", r.id)
                             .value_or(text::clip(r.content, 40));
      if (!line.empty()) sentences.push_back({{"text", line}, {"sourceFragIds", json::array({r.id})}});
    }
    civil::Date d = civil::parse_date(start).value_or(civil::Date{});
    std::string title = std::to_string(d.y) + " 年 " + std::to_string(d.m) + " 月起";
    phases.push_back({{"title", title}, {"start", start}, {"end", end}, {"overviewSentences", sentences}});
  }
  return json{{"gaps", gaps},
              {"phases", phases},
              {"generatedAt", civil::iso_utc(now_ms)},
              {"modelVersion", kModelVersion},
              {"nextRefreshWhen", "再被提到一次时重算"}};
}

void merge_candidate(store::Conn& c, const service::Fragments& f, const std::string& user,
                     const std::string& entity_id, const std::string& candidate) {
  auto [entity, other] = verdict_pair(c, user, entity_id, candidate);
  // Later mentions of the candidate count for the entity, and so do earlier merges into it.
  c.run("INSERT INTO org_entity_links (user_id, from_id, into_id) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (user_id, from_id) DO UPDATE SET into_id = excluded.into_id",
        user, other.id, entity.id);
  c.run("UPDATE org_entity_links SET into_id = ?3 WHERE user_id = ?1 AND into_id = ?2", user, other.id, entity.id);
  std::vector<std::string> moved;
  {
    auto s = c.query("SELECT fragment_id FROM org_mentions WHERE user_id = ?1 AND entity_id = ?2", user, other.id);
    while (s.next()) moved.push_back(s.text(0));
  }
  for (const auto& fragment_id : moved) {
    // A fragment that mentions both keeps one mention, the entity's.
    c.run("DELETE FROM org_mentions WHERE fragment_id = ?1 AND entity_id = ?2 AND EXISTS (SELECT 1 FROM org_mentions "
          "WHERE fragment_id = ?1 AND entity_id = ?3)",
          fragment_id, other.id, entity.id);
    c.run("UPDATE org_mentions SET entity_id = ?3 WHERE fragment_id = ?1 AND entity_id = ?2", fragment_id, other.id,
          entity.id);
    auto row = f.text(c, user, fragment_id);
    if (!row) continue;
    json refs = json::array();
    for (const auto& r : row->derived.value("entityRefs", json::array())) {
      json id = r == other.id ? json(entity.id) : r;
      if (std::find(refs.begin(), refs.end(), id) == refs.end()) refs.push_back(id);
    }
    store_derived(c, f, user, fragment_id, json{{"entityRefs", refs}});
  }
  touch_derived(c, user);
}

void keep_apart(store::Conn& c, const std::string& user, const std::string& entity_id, const std::string& candidate) {
  auto [entity, other] = verdict_pair(c, user, entity_id, candidate);
  auto [a, b] = pair_of(entity.id, other.id);
  c.run("INSERT INTO org_entity_distinct (user_id, a, b) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING", user, a, b);
  repo::change_log::record_collection(c, user, "entities");
}

void reject(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& name) {
  c.run("INSERT INTO org_entity_rejects (user_id, name) VALUES (?1, ?2) ON CONFLICT DO NOTHING", user, name);
  std::vector<std::pair<std::string, std::string>> gone;  // fragment, entity id
  {
    auto s = c.query("SELECT fragment_id, entity_id FROM org_mentions WHERE user_id = ?1 AND name = ?2", user, name);
    while (s.next()) gone.emplace_back(s.text(0), s.text(1));
  }
  c.run("DELETE FROM org_mentions WHERE user_id = ?1 AND name = ?2", user, name);
  for (const auto& [fragment_id, id] : gone) {
    auto row = f.text(c, user, fragment_id);
    if (!row) continue;
    json refs = json::array();
    for (const auto& r : row->derived.value("entityRefs", json::array()))
      if (r != id) refs.push_back(r);
    store_derived(c, f, user, fragment_id, json{{"entityRefs", refs}});
  }
  touch_derived(c, user);
}

}  // namespace qlet::organise::entity_records
