#include "service/organise/digest.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/civil.h"
#include "service/settings.h"
#include "service/organise/delivery.h"
#include "service/organise/engine.h"
#include "service/organise/text.h"

namespace qlet::organise::digest {

namespace {

// The rule engine runs on the service's own machine: every task is free.
constexpr double kRuleTaskCost = 0.0;
constexpr double kMonthlyLimit = 30.0;

civil::Date local_day(int64_t ms) { return civil::parse_date(local_date(ms)).value(); }

// Midnight (local) at the start of a date, in ms since the epoch.
int64_t start_ms(civil::Date d) { return delivery::start_ms(d, kUtcOffsetMinutes); }

std::vector<const FragRow*> between(const std::vector<FragRow>& rows, int64_t from, int64_t to) {
  std::vector<const FragRow*> out;
  for (const auto& r : rows)
    if (r.captured_ms >= from && r.captured_ms < to) out.push_back(&r);
  return out;
}

json ids_of(const std::vector<const FragRow*>& rows, size_t max) {
  json out = json::array();
  for (auto it = rows.rbegin(); it != rows.rend() && out.size() < max; ++it) out.push_back((*it)->id);
  return out;
}

Mood week_mood(const std::vector<const FragRow*>& rows) {
  Mood m;
  double v = 0, a = 0;
  int hits = 0;
  for (const auto* r : rows) {
    // Each fragment's mood weighs by its number of lexicon hits.
    int h = r->mood_hits;
    if (h <= 0) continue;
    v += r->mood_v * h;
    a += r->mood_a * h;
    hits += h;
  }
  if (hits == 0) return m;
  m.v = v / hits;
  m.a = a / hits;
  m.hits = hits;
  m.confidence = std::min(1.0, hits / 6.0);
  return m;
}

double round3(double x) { return static_cast<double>(static_cast<long long>(x * 1000 + 0.5)) / 1000; }

// The digest of the week from `monday` as it stands at `until_ms`, on a clock
// `offset` minutes ahead of UTC; null for a week without captures.
json build_digest(store::Conn& c, const std::string& user, civil::Date monday, int offset, int64_t until_ms) {
  const civil::Date sunday = civil::add_days(monday, 6);
  const int64_t from = delivery::start_ms(monday, offset);
  const int64_t to = std::min(delivery::start_ms(civil::add_days(monday, 7), offset), until_ms + 1);
  const auto rows = load_fragments(c, user, from, to);
  auto week = between(rows, from, to);
  if (week.empty()) return nullptr;
  std::map<std::string, std::vector<const FragRow*>> by_category;
  std::vector<std::string> order;
  for (const auto* r : week) {
    std::string cat = r->category().empty() ? "未归类" : r->category();
    if (by_category[cat].empty()) order.push_back(cat);
    by_category[cat].push_back(r);
  }
  std::stable_sort(order.begin(), order.end(), [&](auto& a, auto& b) { return by_category[a].size() > by_category[b].size(); });
  json counts = json::object();
  for (const auto& cat : order) counts[cat] = by_category[cat].size();

  // Fragments of topics born this week count as fresh growth.
  int64_t fresh = 0;
  auto s = c.query("SELECT name, events FROM org_topics WHERE user_id = ?1 AND merged_into IS NULL", user);
  const std::string first_day = civil::iso(monday), after = civil::iso(civil::add_days(sunday, 1));
  while (s.next()) {
    json events = json::parse(s.text(1), nullptr, false);
    bool born_now = events.is_array() && !events.empty() && events[0].value("at", "") >= first_day &&
                   events[0].value("at", "") < after;
    if (born_now) fresh += static_cast<int64_t>(by_category[s.text(0)].size());
  }

  json entries = json::array();
  for (size_t i = 0; i < order.size() && entries.size() < 3; ++i) {
    const auto& list = by_category[order[i]];
    std::string body;
    for (size_t k = 0; k < list.size() && k < 3; ++k) {
      std::string t = list[list.size() - 1 - k]->title();
      body += (k ? "；" : "") + (t.empty() ? text::clip(list[list.size() - 1 - k]->content, 16) : t);
    }
    entries.push_back({{"id", "cat:" + order[i]},
                       {"title", "「" + order[i] + "」这周 " + std::to_string(list.size()) + " 条"},
                       {"body", "最近的几条：" + body + "。"},
                       {"sourceFragIds", ids_of(list, 8)},
                       {"responseOptions", json::array({"有用", "下周继续", "不太对"})},
                       {"currentResponse", ""},
                       {"consumed", false}});
  }
  Mood m = week_mood(week);
  if (m.hits > 0) {
    std::string feel = m.v >= 0.6 ? "整体偏晴" : m.v <= 0.4 ? "有些阴天" : "起伏不大";
    std::vector<const FragRow*> moody;
    for (const auto* r : week)
      if (r->mood_hits > 0) moody.push_back(r);
    entries.push_back({{"id", "mood"},
                       {"title", "这周的心情" + feel},
                       {"body", "有 " + std::to_string(moody.size()) + " 条记下了情绪。"},
                       {"sourceFragIds", ids_of(moody, 8)},
                       {"responseOptions", json::array({"说得对", "不是这样"})},
                       {"currentResponse", ""},
                       {"consumed", false}});
  }
  std::string id = "dg-" + civil::iso(monday);
  return {{"id", id},
          {"periodStart", civil::iso(monday)},
          {"periodEnd", civil::iso(sunday)},
          {"statsSummary", {{"total", week.size()}, {"byCategory", counts}, {"freshCount", fresh}}},
          {"moodCoord", {{"v", round3(m.v)}, {"a", round3(m.a)}, {"confidence", round3(m.confidence)}}},
          {"unsubscribeActionId", "unsubscribe-weekly"},
          {"entries", entries}};
}

std::string period(int64_t ms) { return local_date(ms).substr(0, 7); }

// The user's answers outlive the entries' wording: each entry keeps its id.
void add_answers(store::Conn& c, const std::string& user, json& d) {
  auto answered = c.query("SELECT entry_id, response FROM org_digest_responses WHERE user_id = ?1 AND digest_id = ?2",
                          user, d["id"].get<std::string>());
  while (answered.next()) {
    for (auto& e : d["entries"]) {
      if (e["id"] != answered.text(0)) continue;
      e["currentResponse"] = answered.text(1);
      e["consumed"] = true;
    }
  }
}

struct Plan {
  delivery::Schedule schedule;
  int offset = kUtcOffsetMinutes;
  bool on = true;
};

Plan plan_of(store::Conn& c, const std::string& user) {
  json s = service::read_settings(c, user);
  Plan p;
  p.schedule = delivery::parse_schedule(s.value("deliveryTime", "")).value_or(delivery::Schedule{});
  p.offset = s.value("utcOffset", kUtcOffsetMinutes);
  p.on = s.value("weeklyDigest", true);
  return p;
}

}  // namespace

json digests(store::Conn& c, const std::string& user, int64_t) {
  const bool on = subscribed(c, user);
  json out = json::array();
  auto s = c.query("SELECT body FROM org_digests WHERE user_id = ?1 AND body IS NOT NULL ORDER BY week_start DESC LIMIT 2",
                   user);
  while (s.next()) {
    json d = json::parse(s.text(0), nullptr, false);
    if (!d.is_object()) continue;
    add_answers(c, user, d);
    d["subscribed"] = on;
    out.push_back(std::move(d));
  }
  return out;
}

bool due(store::Conn& c, const std::string& user, int64_t now_ms) {
  const Plan p = plan_of(c, user);
  const delivery::Moment m = delivery::latest(p.schedule, p.offset, now_ms);
  // Moments before the account existed bring nothing.
  auto created = c.text("SELECT created_at FROM users WHERE id = ?1", user);
  auto created_ms = created ? civil::parse_iso(*created) : std::nullopt;
  if (!created_ms || m.at_ms < *created_ms) return false;
  return !c.integer("SELECT 1 FROM org_digests WHERE user_id = ?1 AND week_start = ?2", user, civil::iso(m.week.monday));
}

void deliver(store::Conn& c, const std::string& user, int64_t now_ms) {
  if (!due(c, user, now_ms)) return;
  const Plan p = plan_of(c, user);
  const delivery::Moment m = delivery::latest(p.schedule, p.offset, now_ms);
  // Switched off at its moment, the week is passed over for good.
  json d = p.on ? build_digest(c, user, m.week.monday, p.offset, m.at_ms) : json();
  const int inserted = c.run(
      "INSERT INTO org_digests (user_id, week_start, written_ms, body) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (user_id, week_start) DO NOTHING",
      user, civil::iso(m.week.monday), now_ms, d.is_null() ? std::optional<std::string>() : std::optional(d.dump()));
  if (inserted > 0 && !d.is_null()) repo::change_log::record_collection(c, user, "digests");
}

int64_t next_delivery(store::Conn& c, const std::string& user, int64_t now_ms) {
  const Plan p = plan_of(c, user);
  return delivery::next(p.schedule, p.offset, now_ms).at_ms;
}

void respond(store::Conn& c, const std::string& user, const std::string& digest_id, const std::string& entry_id,
             const std::string& response, int64_t now_ms) {
  json list = digests(c, user, now_ms);
  auto d = std::find_if(list.begin(), list.end(), [&](const json& x) { return x["id"] == digest_id; });
  if (d == list.end()) http::not_found("找不到这期回礼");
  const auto& entries = (*d)["entries"];
  auto e = std::find_if(entries.begin(), entries.end(), [&](const json& x) { return x["id"] == entry_id; });
  if (e == entries.end()) http::not_found("这期回礼里没有这一条");
  const auto& options = (*e)["responseOptions"];
  if (std::find(options.begin(), options.end(), response) == options.end())
    http::bad_request("回应只能是这一条给出的选项之一");
  c.run("INSERT INTO org_digest_responses (user_id, digest_id, entry_id, response, at_ms) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT (user_id, digest_id, entry_id) DO UPDATE SET response = excluded.response, at_ms = excluded.at_ms",
        user, digest_id, entry_id, response, now_ms);
  repo::change_log::record_collection(c, user, "digests");
}

bool subscribed(store::Conn& c, const std::string& user) {
  return service::read_settings(c, user).value("weeklyDigest", true);
}

void set_subscribed(store::Conn& c, const std::string& user, bool on) {
  service::write_settings(c, user, {{"weeklyDigest", on}});
}

bool insights_enabled(store::Conn& c, const std::string& user) {
  return c.integer("SELECT insights_enabled FROM org_settings WHERE user_id = ?1", user).value_or(0) != 0;
}

void set_insights(store::Conn& c, const std::string& user, bool enabled) {
  c.run("INSERT INTO org_settings (user_id, insights_enabled) VALUES (?1, ?2) "
        "ON CONFLICT (user_id) DO UPDATE SET insights_enabled = excluded.insights_enabled",
        user, enabled);
  repo::change_log::record_collection(c, user, "insights");
}

json insights(store::Conn& c, const std::string& user, int64_t now_ms) {
  bool enabled = insights_enabled(c, user);
  json items = json::array();
  if (enabled) {
    civil::Date today = local_day(now_ms);
    civil::Date this_month{today.y, today.m, 1};
    civil::Date last_month = today.m == 1 ? civil::Date{today.y - 1, 12, 1} : civil::Date{today.y, today.m - 1, 1};
    auto rows = load_fragments(c, user, start_ms(last_month), now_ms + 1, Detail::indexed);
    auto now = between(rows, start_ms(this_month), now_ms + 1);
    auto before = between(rows, start_ms(last_month), start_ms(this_month));
    json window = {{"start", civil::iso(last_month)}, {"end", civil::iso(today)}};
    std::string key = civil::iso(this_month).substr(0, 7);
    if (!now.empty() && !before.empty()) {
      long long diff = static_cast<long long>(now.size()) - static_cast<long long>(before.size());
      std::string body = "这个月到现在记了 " + std::to_string(now.size()) + " 条，上个月一共 " +
                         std::to_string(before.size()) + " 条" +
                         (diff > 0 ? "，已经多出 " + std::to_string(diff) + " 条。" : "。");
      items.push_back({{"id", "in-count-" + key}, {"body", body}, {"sourceFragIds", ids_of(now, 4)}, {"compareWindow", window}});
    }
    Mood m1 = week_mood(now), m0 = week_mood(before);
    if (m1.hits >= 2 && m0.hits >= 2 && std::abs(m1.v - m0.v) >= 0.1) {
      std::string body = std::string("和上个月相比，这个月记下的情绪") + (m1.v > m0.v ? "更明亮一些。" : "更低沉一些。");
      std::vector<const FragRow*> moody;
      for (const auto* r : now)
        if (r->mood_hits > 0) moody.push_back(r);
      items.push_back({{"id", "in-mood-" + key}, {"body", body}, {"sourceFragIds", ids_of(moody, 4)}, {"compareWindow", window}});
    }
    std::map<std::string, int> n1, n0;
    for (const auto* r : now) ++n1[r->category()];
    for (const auto* r : before) ++n0[r->category()];
    for (const auto& [cat, n] : n1) {
      if (cat.empty() || n < 3 || n < 2 * n0[cat]) continue;
      std::vector<const FragRow*> of;
      for (const auto* r : now)
        if (r->category() == cat) of.push_back(r);
      items.push_back({{"id", "in-cat-" + key + "-" + cat},
                       {"body", "「" + cat + "」这个月出现了 " + std::to_string(n) + " 次，上个月是 " +
                                    std::to_string(n0[cat]) + " 次。"},
                       {"sourceFragIds", ids_of(of, 4)},
                       {"compareWindow", window}});
    }
  }
  return {{"enabled", enabled}, {"items", items}};
}

void charge(store::Conn& c, const std::string& user, const std::string& task, int64_t now_ms, int64_t times) {
  c.run("INSERT INTO org_usage (user_id, period, task, count, cost, last_ms) VALUES (?1, ?2, ?3, ?6, ?4, ?5) "
        "ON CONFLICT (user_id, period, task) DO UPDATE SET count = org_usage.count + excluded.count, "
        "cost = org_usage.cost + excluded.cost, last_ms = excluded.last_ms",
        user, period(now_ms), task, kRuleTaskCost * static_cast<double>(times), now_ms, times);
  repo::change_log::record_collection(c, user, "usage");
}

json usage(store::Conn& c, const std::string& user, int64_t now_ms) {
  std::string p = period(now_ms);
  json by_task = json::array();
  std::string log;
  auto s = c.query("SELECT task, count, cost FROM org_usage WHERE user_id = ?1 AND period = ?2 ORDER BY task",
                   user, p);
  while (s.next()) {
    by_task.push_back({{"task", s.text(0)}, {"cost", s.real(2)}});
    log += (log.empty() ? "" : " · ") + s.text(0) + " " + std::to_string(s.integer(1)) + " 次";
  }
  if (!log.empty()) log = "本月 " + log + "，规则引擎在本机运行，不产生费用";
  return {{"period", p}, {"byTask", by_task}, {"limit", kMonthlyLimit}, {"throttled", false}, {"lastBatchLog", log}};
}

}  // namespace qlet::organise::digest
