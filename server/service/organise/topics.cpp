#include "service/organise/topics.h"

#include <algorithm>
#include <map>
#include <set>

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/crypto.h"
#include "service/civil.h"
#include "service/organise/folders.h"
#include "service/organise/text.h"

namespace qlet::organise::topics {

namespace {

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

struct Topic {
  std::string id, name, rule_key, merged_into;
  bool name_user_edited = false;
  int64_t peak = 0;
  json events = json::array();
  int64_t created_ms = 0;
};

std::vector<Topic> load(store::Conn& c, const std::string& user) {
  std::vector<Topic> out;
  auto s = c.query(
      "SELECT id, name, rule_key, coalesce(merged_into, ''), name_user_edited, peak_count, events, created_ms "
      "FROM org_topics WHERE user_id = ?1 ORDER BY created_ms, id",
      user);
  while (s.next()) {
    json ev = json::parse(s.text(6), nullptr, false);
    out.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4) != 0, s.integer(5),
                   ev.is_array() ? ev : json::array(), s.integer(7)});
  }
  return out;
}

void save(store::Conn& c, const Topic& t) {
  c.run("UPDATE org_topics SET name = ?1, merged_into = ?2, name_user_edited = ?3, peak_count = ?4, events = ?5 "
        "WHERE id = ?6",
        t.name, t.merged_into.empty() ? std::optional<std::string>() : std::optional<std::string>(t.merged_into),
        t.name_user_edited, t.peak, t.events.dump(), t.id);
}

Topic find(store::Conn& c, const std::string& user, const std::string& id) {
  for (auto& t : load(c, user))
    if (t.id == id && t.merged_into.empty()) return t;
  http::not_found("找不到这个主题");
}

json event(const char* type, int64_t now_ms, bool undoable) {
  return {{"type", type}, {"at", civil::iso_utc(now_ms)}, {"relatedTopicIds", json::array()}, {"undoable", undoable}};
}

std::string last_type(const Topic& t) { return t.events.empty() ? "" : t.events.back().value("type", ""); }

// Moves every fragment of one category to another; returns the ids moved.
std::vector<std::string> recategorise(store::Conn& c, const service::Fragments& f, const std::string& user,
                                      const std::string& from, const std::string& to,
                                      const std::set<std::string>* only = nullptr) {
  std::vector<std::string> ids;
  {
    auto s = c.query("SELECT fragment_id FROM org_index WHERE user_id = ?1 AND category = ?2", user, from);
    while (s.next())
      if (!only || only->count(s.text(0))) ids.push_back(s.text(0));
  }
  for (const auto& id : ids) store_derived(c, f, user, id, json{{"category", to}});
  return ids;
}

void require_free_name(const std::vector<Topic>& all, const std::string& name, const std::string& except_id) {
  for (const auto& t : all)
    if (t.merged_into.empty() && t.name == name && t.id != except_id)
      throw http::Error(409, "已有同名主题「" + name + "」，可以直接并入它");
}

json public_events(const json& events) {
  json out = json::array();
  for (const auto& e : events) {
    json copy = json::object();
    for (auto& [k, v] : e.items())
      if (k.empty() || k[0] != '_') copy[k] = v;
    out.push_back(std::move(copy));
  }
  return out;
}

struct Members {
  int64_t count = 0;
  std::string last_active;
  std::map<std::string, int> tags;
};

// Counts, last activity and tag use per category, from the engine's index.
std::map<std::string, Members> members(store::Conn& c, const std::string& user) {
  std::map<std::string, Members> out;
  auto s = c.query(
      "SELECT category, count(*), max(captured_at) FROM org_index WHERE user_id = ?1 AND category != '' "
      "GROUP BY category",
      user);
  while (s.next()) out[s.text(0)] = Members{s.integer(1), s.text(2), {}};
  auto t = c.query(
      "SELECT category, tag, count(*) FROM org_tags WHERE user_id = ?1 AND category != '' GROUP BY category, tag",
      user);
  while (t.next()) out[t.text(0)].tags[t.text(1)] = static_cast<int>(t.integer(2));
  return out;
}

// Just the counts, for organising's own upkeep (from the category index alone).
std::map<std::string, int64_t> member_counts(store::Conn& c, const std::string& user) {
  std::map<std::string, int64_t> out;
  auto s = c.query("SELECT category, count(*) FROM org_index WHERE user_id = ?1 AND category != '' GROUP BY category",
                   user);
  while (s.next()) out[s.text(0)] = s.integer(1);
  return out;
}

json naming_basis(const std::string& name, const Members& m) {
  std::vector<std::pair<std::string, int>> ranked(m.tags.begin(), m.tags.end());
  std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.second > b.second; });
  json out = json::array();
  for (auto& [tag, n] : ranked) {
    if (tag == name) continue;
    out.push_back(tag);
    if (out.size() == 5) break;
  }
  return out;
}

std::vector<std::string> top_tags(const std::vector<const FragRow*>& rows, size_t n) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (const auto* r : rows)
    for (const auto& tag : r->tags)
      if (counts[tag]++ == 0) order.push_back(tag);
  std::stable_sort(order.begin(), order.end(), [&](auto& a, auto& b) { return counts[a] > counts[b]; });
  if (order.size() > n) order.resize(n);
  return order;
}

std::string label(const FragRow& r) {
  std::string t = r.title();
  return t.empty() ? text::clip(r.content, 12) : t;
}

json ids(const std::vector<const FragRow*>& rows, size_t max = 8) {
  json out = json::array();
  for (const auto* r : rows) {
    if (out.size() == max) break;
    out.push_back(r->id);
  }
  return out;
}

json build_brief(store::Conn& c, const std::string& user, const std::vector<const FragRow*>& week) {
  if (week.size() < 3) return nullptr;
  json sentences = json::array();
  auto tags = top_tags(week, 2);
  std::string lead = "这周记了 " + std::to_string(week.size()) + " 条";
  if (!tags.empty()) {
    lead += "，最常出现的是";
    for (const auto& t : tags) lead += "「" + t + "」";
  }
  sentences.push_back({{"text", lead + "。"}, {"fragIds", ids(week)}});
  for (const auto& tag : tags) {
    std::vector<const FragRow*> with;
    for (const auto* r : week)
      if (std::find(r->tags.begin(), r->tags.end(), tag) != r->tags.end()) with.push_back(r);
    std::string names;
    for (size_t i = 0; i < with.size() && i < 3; ++i) names += (i ? "；" : "") + label(*with[i]);
    sentences.push_back({{"text", "「" + tag + "」相关 " + std::to_string(with.size()) + " 条：" + names + "。"},
                         {"fragIds", ids(with, 3)}});
  }
  std::vector<const FragRow*> dated;
  for (const auto* r : week)
    if (c.integer("SELECT 1 FROM org_reminders WHERE fragment_id = ?1 LIMIT 1", r->id)) dated.push_back(r);
  if (!dated.empty())
    sentences.push_back({{"text", "其中 " + std::to_string(dated.size()) + " 条带着日子，别忘了回头看。"},
                         {"fragIds", ids(dated)}});

  // Groups by main character: the entities the week's fragments mention.
  std::map<std::string, std::vector<const FragRow*>> by_entity;
  std::vector<std::string> order;
  for (const auto* r : week) {
    // The cast: look up by the fragment's key, not by scanning the user's mentions.
    auto s = c.query("SELECT name FROM org_mentions WHERE fragment_id = ?1 AND CAST(user_id AS TEXT) = ?2", r->id, user);
    while (s.next()) {
      auto& list = by_entity[s.text(0)];
      if (list.empty()) order.push_back(s.text(0));
      list.push_back(r);
    }
  }
  json out = {{"sentences", sentences}};
  if (order.size() >= 2) {
    json groups = json::array();
    for (const auto& name : order) groups.push_back({{"name", name}, {"fragIds", ids(by_entity[name], 50)}});
    out["groups"] = groups;
    out["groupsSource"] = "entity";
  }
  return out;
}

std::vector<const FragRow*> week_of(const std::vector<FragRow>& rows, const std::string& category,
                                    const std::string& week) {
  std::vector<const FragRow*> out;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (it->category() == category && week_key(it->captured_ms) == week)
      out.push_back(&*it);
  return out;
}

}  // namespace

std::string resolve(store::Conn& c, const std::string& user, const std::string& category) {
  if (category.empty()) return category;
  auto all = load(c, user);
  const Topic* t = nullptr;
  for (const auto& x : all)
    if (x.merged_into.empty() && x.name == category) return x.name;
  for (const auto& x : all)
    if (x.rule_key == category) t = &x;
  for (int hops = 0; t && !t->merged_into.empty() && hops < 32; ++hops) {
    const Topic* next = nullptr;
    for (const auto& x : all)
      if (x.id == t->merged_into) next = &x;
    t = next;
  }
  return t ? t->name : category;
}

void reconcile(store::Conn& c, const std::string& user, int64_t now_ms) {
  auto counts = member_counts(c, user);
  auto all = load(c, user);
  std::set<std::string> named;
  for (auto& t : all) {
    if (!t.merged_into.empty()) continue;
    named.insert(t.name);
    int64_t n = counts.count(t.name) ? counts[t.name] : 0;
    bool changed = false;
    if (n == 0 && last_type(t) != "died") {
      t.events.push_back(event("died", now_ms, false));
      changed = true;
    } else if (n > 0 && last_type(t) == "died") {
      t.events.push_back(event("born", now_ms, false));
      changed = true;
    }
    if (n > t.peak) t.peak = n, changed = true;
    if (changed) save(c, t);
  }
  for (const auto& [name, count] : counts) {
    if (named.count(name)) continue;
    json events = json::array({event("born", now_ms, false)});
    c.run("INSERT INTO org_topics (id, user_id, name, rule_key, peak_count, events, created_ms) "
          "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)",
          service::new_id('t'), user, name, count, events.dump(), now_ms);
  }
  repo::change_log::record_collection(c, user, "topics");
}

json list(store::Conn& c, const std::string& user, int64_t now_ms) {
  auto counts = members(c, user);
  // A week spans at most seven days: only the last eight can be in this one.
  auto rows = load_fragments(c, user, now_ms - 8 * kDayMs, now_ms + kDayMs);
  std::string this_week = week_key(now_ms);
  json out = json::array();
  for (const auto& t : load(c, user)) {
    if (!t.merged_into.empty()) continue;
    const Members& m = counts[t.name];
    json topic = {{"id", t.id},
                  {"name", t.name},
                  {"displayName", t.name},
                  {"memberCount", m.count},
                  {"peakCount", std::max(t.peak, m.count)},
                  {"nameUserEdited", t.name_user_edited},
                  {"namingBasis", naming_basis(t.name, m)},
                  {"lastActiveAt", m.last_active.empty() ? civil::iso_utc(t.created_ms) : m.last_active},
                  {"events", public_events(t.events)}};
    if (auto folder = folders::compartment_for(t.rule_key); !folder.empty()) topic["mountedFolderId"] = folder;
    json b = build_brief(c, user, week_of(rows, t.name, this_week));
    if (!b.is_null()) topic["brief"] = b;
    out.push_back(std::move(topic));
  }
  // Most recently active first; topics that died keep their history at the end.
  std::stable_sort(out.begin(), out.end(), [](const json& a, const json& b) {
    bool la = a["memberCount"].get<int64_t>() > 0, lb = b["memberCount"].get<int64_t>() > 0;
    if (la != lb) return la;
    return a["lastActiveAt"].get<std::string>() > b["lastActiveAt"].get<std::string>();
  });
  return out;
}

json mounted(store::Conn& c, const std::string& user) {
  auto counts = member_counts(c, user);
  json out = json::array();
  for (const auto& t : load(c, user)) {
    if (!t.merged_into.empty()) continue;
    auto it = counts.find(t.name);
    out.push_back({{"name", t.name},
                   {"mountedFolderId", folders::compartment_for(t.rule_key)},
                   {"memberCount", it == counts.end() ? 0 : it->second}});
  }
  return out;
}

void rename(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
            const std::string& raw_name, int64_t now_ms) {
  std::string name = text::trim(raw_name);
  if (name.empty()) http::bad_request("主题名不能为空");
  if (text::length(name) > 24) http::bad_request("主题名最多 24 个字");
  Topic t = find(c, user, id);
  if (name == t.name) return;
  require_free_name(load(c, user), name, t.id);
  recategorise(c, f, user, t.name, name);
  json e = event("renamed", now_ms, true);
  e["prevName"] = t.name;
  e["newName"] = name;
  t.events.push_back(e);
  t.name = name;
  t.name_user_edited = true;
  save(c, t);
  touch_derived(c, user);
}

void merge(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
           const std::string& into_id, int64_t now_ms) {
  if (into_id.empty()) http::bad_request("缺少要并入的主题 intoId");
  if (into_id == id) http::bad_request("不能并入自己");
  Topic source = find(c, user, id);
  Topic target = find(c, user, into_id);
  auto moved = recategorise(c, f, user, source.name, target.name);
  source.merged_into = target.id;
  json e = event("merged", now_ms, true);
  e["movedCount"] = moved.size();
  e["relatedTopicIds"] = json::array({source.id});
  e["_moved"] = moved;
  e["_sourceName"] = source.name;
  target.events.push_back(e);
  save(c, source);
  save(c, target);
  reconcile(c, user, now_ms);
  touch_derived(c, user);
}

void undo(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
          int64_t index, int64_t now_ms) {
  Topic t = find(c, user, id);
  if (index < 0 || index >= static_cast<int64_t>(t.events.size())) http::bad_request("没有这一步");
  json& e = t.events[static_cast<size_t>(index)];
  if (!e.value("undoable", false)) throw http::Error(409, "这一步撤销不了");
  std::string type = e.value("type", "");
  auto all = load(c, user);
  if (type == "renamed") {
    std::string prev = e.value("prevName", ""), now = e.value("newName", "");
    if (t.name != now) throw http::Error(409, "主题后来又改过名，先撤销后面那次");
    require_free_name(all, prev, t.id);
    recategorise(c, f, user, t.name, prev);
    e["undoable"] = false;
    json back = event("renamed", now_ms, false);
    back["prevName"] = now;
    back["newName"] = prev;
    t.events.push_back(back);
    t.name = prev;
    t.name_user_edited = t.name != t.rule_key;
  } else if (type == "merged") {
    std::string source_id = e["relatedTopicIds"].empty() ? "" : e["relatedTopicIds"][0].get<std::string>();
    auto it = std::find_if(all.begin(), all.end(), [&](const Topic& x) { return x.id == source_id; });
    if (it == all.end() || it->merged_into != t.id) throw http::Error(409, "这次合并已经撤销过了");
    Topic source = *it;
    require_free_name(all, source.name, source.id);
    std::set<std::string> moved_ids;
    for (const auto& m : e.value("_moved", json::array())) moved_ids.insert(m.get<std::string>());
    auto back = recategorise(c, f, user, t.name, source.name, &moved_ids);
    source.merged_into.clear();
    save(c, source);
    e["undoable"] = false;
    json split = event("split", now_ms, false);
    split["relatedTopicIds"] = json::array({source.id});
    split["movedCount"] = back.size();
    t.events.push_back(split);
  } else {
    throw http::Error(409, "这一步撤销不了");
  }
  save(c, t);
  reconcile(c, user, now_ms);
  touch_derived(c, user);
}

json brief(store::Conn& c, const std::string& user, const std::string& id, const std::string& week) {
  bool valid = week.size() == 8 && week.substr(4, 2) == "-W" &&
               std::all_of(week.begin(), week.begin() + 4, ::isdigit) && ::isdigit(week[6]) && ::isdigit(week[7]);
  if (!valid) http::bad_request("week 的格式应为 2026-W51");
  Topic t = find(c, user, id);
  // The week lies in its key's year, give or take the time zone.
  int year = std::stoi(week.substr(0, 4));
  int64_t from = (civil::days_from_civil(civil::Date{year, 1, 1}) - 1) * kDayMs;
  int64_t to = (civil::days_from_civil(civil::Date{year + 1, 1, 1}) + 1) * kDayMs;
  auto rows = load_fragments(c, user, from, to);
  return {{"brief", build_brief(c, user, week_of(rows, t.name, week))}, {"pending", false}};
}

}  // namespace qlet::organise::topics
