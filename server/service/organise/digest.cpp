#include "service/organise/digest.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "service/changes.h"
#include "service/organise/civil.h"
#include "service/organise/engine.h"
#include "service/organise/text.h"

namespace qlet::organise::digest {

namespace {

// The rule engine runs on the service's own machine: every task is free.
constexpr double kRuleTaskCost = 0.0;
constexpr double kMonthlyLimit = 30.0;

civil::Date localDay(int64_t ms) { return civil::parseDate(localDate(ms)).value(); }

// Midnight (local) at the start of a date, in ms since the epoch.
int64_t startMs(civil::Date d) { return (civil::daysFromCivil(d) * 86400 - kUtcOffsetMinutes * 60) * 1000; }

struct Week {
  civil::Date monday, sunday;
};

Week weekOf(int64_t ms) {
  civil::Date d = localDay(ms);
  civil::Date monday = civil::addDays(d, 1 - civil::weekday(d));
  return {monday, civil::addDays(monday, 6)};
}

std::vector<const FragRow*> between(const std::vector<FragRow>& rows, int64_t from, int64_t to) {
  std::vector<const FragRow*> out;
  for (const auto& r : rows)
    if (r.capturedMs >= from && r.capturedMs < to) out.push_back(&r);
  return out;
}

json idsOf(const std::vector<const FragRow*>& rows, size_t max) {
  json out = json::array();
  for (auto it = rows.rbegin(); it != rows.rend() && out.size() < max; ++it) out.push_back((*it)->id);
  return out;
}

Mood weekMood(const std::vector<const FragRow*>& rows) {
  Mood m;
  double v = 0, a = 0;
  int hits = 0;
  for (const auto* r : rows) {
    // Each fragment's mood weighs by its number of lexicon hits.
    int h = r->moodHits;
    if (h <= 0) continue;
    v += r->moodV * h;
    a += r->moodA * h;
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

json buildDigest(store::Conn& c, const std::string& user, const std::vector<FragRow>& rows, Week w) {
  auto week = between(rows, startMs(w.monday), startMs(civil::addDays(w.sunday, 1)));
  if (week.empty()) return nullptr;
  std::map<std::string, std::vector<const FragRow*>> byCategory;
  std::vector<std::string> order;
  for (const auto* r : week) {
    std::string cat = r->category().empty() ? "未归类" : r->category();
    if (byCategory[cat].empty()) order.push_back(cat);
    byCategory[cat].push_back(r);
  }
  std::stable_sort(order.begin(), order.end(), [&](auto& a, auto& b) { return byCategory[a].size() > byCategory[b].size(); });
  json counts = json::object();
  for (const auto& cat : order) counts[cat] = byCategory[cat].size();

  // Fragments of topics born this week count as fresh growth.
  int64_t fresh = 0;
  auto s = c.query("SELECT name, events FROM org_topics WHERE user_id = ?1 AND merged_into IS NULL", user);
  std::string from = civil::iso(w.monday), to = civil::iso(civil::addDays(w.sunday, 1));
  while (s.next()) {
    json events = json::parse(s.text(1), nullptr, false);
    bool bornNow = events.is_array() && !events.empty() && events[0].value("at", "") >= from &&
                   events[0].value("at", "") < to;
    if (bornNow) fresh += static_cast<int64_t>(byCategory[s.text(0)].size());
  }

  json entries = json::array();
  for (size_t i = 0; i < order.size() && entries.size() < 3; ++i) {
    const auto& list = byCategory[order[i]];
    std::string body;
    for (size_t k = 0; k < list.size() && k < 3; ++k) {
      std::string t = list[list.size() - 1 - k]->title();
      body += (k ? "；" : "") + (t.empty() ? text::clip(list[list.size() - 1 - k]->content, 16) : t);
    }
    entries.push_back({{"title", "「" + order[i] + "」这周 " + std::to_string(list.size()) + " 条"},
                       {"body", "最近的几条：" + body + "。"},
                       {"sourceFragIds", idsOf(list, 8)},
                       {"responseOptions", json::array({"有用", "下周继续", "不太对"})},
                       {"currentResponse", ""},
                       {"consumed", false}});
  }
  Mood m = weekMood(week);
  if (m.hits > 0) {
    std::string feel = m.v >= 0.6 ? "整体偏晴" : m.v <= 0.4 ? "有些阴天" : "起伏不大";
    std::vector<const FragRow*> moody;
    for (const auto* r : week)
      if (r->moodHits > 0) moody.push_back(r);
    entries.push_back({{"title", "这周的心情" + feel},
                       {"body", "有 " + std::to_string(moody.size()) + " 条记下了情绪。"},
                       {"sourceFragIds", idsOf(moody, 8)},
                       {"responseOptions", json::array({"说得对", "不是这样"})},
                       {"currentResponse", ""},
                       {"consumed", false}});
  }
  return {{"id", "dg-" + civil::iso(w.monday)},
          {"periodStart", civil::iso(w.monday)},
          {"periodEnd", civil::iso(w.sunday)},
          {"statsSummary", {{"total", week.size()}, {"byCategory", counts}, {"freshCount", fresh}}},
          {"moodCoord", {{"v", round3(m.v)}, {"a", round3(m.a)}, {"confidence", round3(m.confidence)}}},
          {"unsubscribeActionId", "unsubscribe-weekly"},
          {"entries", entries}};
}

std::string period(int64_t ms) { return localDate(ms).substr(0, 7); }

}  // namespace

json digests(store::Conn& c, const std::string& user, int64_t nowMs) {
  Week current = weekOf(nowMs);
  auto rows = loadFragments(c, user, startMs(civil::addDays(current.monday, -7)), startMs(civil::addDays(current.sunday, 1)));
  json out = json::array();
  for (Week w : {current, Week{civil::addDays(current.monday, -7), civil::addDays(current.sunday, -7)}}) {
    json d = buildDigest(c, user, rows, w);
    if (!d.is_null()) out.push_back(std::move(d));
  }
  return out;
}

bool insightsEnabled(store::Conn& c, const std::string& user) {
  return c.integer("SELECT insights_enabled FROM org_settings WHERE user_id = ?1", user).value_or(0) != 0;
}

void setInsights(store::Conn& c, const std::string& user, bool enabled) {
  c.run("INSERT INTO org_settings (user_id, insights_enabled) VALUES (?1, ?2) "
        "ON CONFLICT (user_id) DO UPDATE SET insights_enabled = excluded.insights_enabled",
        user, enabled);
  service::record_collection(c, user, "insights");
}

json insights(store::Conn& c, const std::string& user, int64_t nowMs) {
  bool enabled = insightsEnabled(c, user);
  json items = json::array();
  if (enabled) {
    civil::Date today = localDay(nowMs);
    civil::Date thisMonth{today.y, today.m, 1};
    civil::Date lastMonth = today.m == 1 ? civil::Date{today.y - 1, 12, 1} : civil::Date{today.y, today.m - 1, 1};
    auto rows = loadFragments(c, user, startMs(lastMonth), nowMs + 1, Detail::indexed);
    auto now = between(rows, startMs(thisMonth), nowMs + 1);
    auto before = between(rows, startMs(lastMonth), startMs(thisMonth));
    json window = {{"start", civil::iso(lastMonth)}, {"end", civil::iso(today)}};
    std::string key = civil::iso(thisMonth).substr(0, 7);
    if (!now.empty() && !before.empty()) {
      long long diff = static_cast<long long>(now.size()) - static_cast<long long>(before.size());
      std::string body = "这个月到现在记了 " + std::to_string(now.size()) + " 条，上个月一共 " +
                         std::to_string(before.size()) + " 条" +
                         (diff > 0 ? "，已经多出 " + std::to_string(diff) + " 条。" : "。");
      items.push_back({{"id", "in-count-" + key}, {"body", body}, {"sourceFragIds", idsOf(now, 4)}, {"compareWindow", window}});
    }
    Mood m1 = weekMood(now), m0 = weekMood(before);
    if (m1.hits >= 2 && m0.hits >= 2 && std::abs(m1.v - m0.v) >= 0.1) {
      std::string body = std::string("和上个月相比，这个月记下的情绪") + (m1.v > m0.v ? "更明亮一些。" : "更低沉一些。");
      std::vector<const FragRow*> moody;
      for (const auto* r : now)
        if (r->moodHits > 0) moody.push_back(r);
      items.push_back({{"id", "in-mood-" + key}, {"body", body}, {"sourceFragIds", idsOf(moody, 4)}, {"compareWindow", window}});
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
                       {"sourceFragIds", idsOf(of, 4)},
                       {"compareWindow", window}});
    }
  }
  return {{"enabled", enabled}, {"items", items}};
}

void charge(store::Conn& c, const std::string& user, const std::string& task, int64_t nowMs) {
  c.run("INSERT INTO org_usage (user_id, period, task, count, cost, last_ms) VALUES (?1, ?2, ?3, 1, ?4, ?5) "
        "ON CONFLICT (user_id, period, task) DO UPDATE SET count = count + 1, cost = cost + excluded.cost, "
        "last_ms = excluded.last_ms",
        user, period(nowMs), task, kRuleTaskCost, nowMs);
  service::record_collection(c, user, "usage");
}

json usage(store::Conn& c, const std::string& user, int64_t nowMs) {
  std::string p = period(nowMs);
  json byTask = json::array();
  std::string log;
  auto s = c.query("SELECT task, count, cost FROM org_usage WHERE user_id = ?1 AND period = ?2 ORDER BY task",
                   user, p);
  while (s.next()) {
    byTask.push_back({{"task", s.text(0)}, {"cost", s.real(2)}});
    log += (log.empty() ? "" : " · ") + s.text(0) + " " + std::to_string(s.integer(1)) + " 次";
  }
  if (!log.empty()) log = "本月 " + log + "，规则引擎在本机运行，不产生费用";
  return {{"period", p}, {"byTask", byTask}, {"limit", kMonthlyLimit}, {"throttled", false}, {"lastBatchLog", log}};
}

}  // namespace qlet::organise::digest
