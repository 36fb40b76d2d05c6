#include "service/organise/folders.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "http/error.h"
#include "repositories/change_log.h"
#include "service/collections.h"

namespace qlet::organise::folders {

namespace {

struct Compartment {
  const char* id;
  const char* name;
  const char* category;
};

struct Drawer {
  const char* id;
  const char* name;
  std::vector<Compartment> compartments;
};

const std::vector<Drawer>& drawers() {
  static const std::vector<Drawer> d = {
      {"d-work", "工作事务", {{"c-work", "项目与会议", "工作"}, {"c-money", "钱与账目", "财务"}}},
      {"d-growth", "学习成长", {{"c-study", "课程笔记", "学习"}, {"c-reading", "读书摘录", "阅读"}}},
      {"d-life", "生活日常", {{"c-life", "家务琐事", "生活"}, {"c-health", "身体", "健康"}, {"c-travel", "出行", "旅行"}}},
      {"d-mind", "心绪灵感", {{"c-ideas", "点子", "灵感"}, {"c-mood", "心情", "情绪"}}},
  };
  return d;
}

// Usage fades with a half-life of two weeks, so old habits give way to new ones.
constexpr double kHalfLifeMs = 14.0 * 24 * 3600 * 1000;

double decayed(double score, int64_t at_ms, int64_t now_ms) {
  return score * std::pow(0.5, static_cast<double>(std::max<int64_t>(0, now_ms - at_ms)) / kHalfLifeMs);
}

// Scores are shown to three decimals.
double shown(double score) { return std::round(score * 1000) / 1000; }

bool known(const std::string& id) {
  for (const auto& d : drawers()) {
    if (id == d.id) return true;
    for (const auto& c : d.compartments)
      if (id == c.id) return true;
  }
  return false;
}

}  // namespace

std::string compartment_for(const std::string& rule_key) {
  for (const auto& d : drawers())
    for (const auto& c : d.compartments)
      if (rule_key == c.category) return c.id;
  return "";
}

json list(store::Conn& c, const std::string& user, const json& topics, int64_t now_ms) {
  std::map<std::string, double> usage;
  auto s = c.query("SELECT folder_id, score, at_ms FROM org_folder_usage WHERE user_id = ?1", user);
  while (s.next()) usage[s.text(0)] = decayed(s.real(1), s.integer(2), now_ms);
  auto score = [&](const std::string& id) {
    auto it = usage.find(id);
    return it == usage.end() ? 0.0 : shown(it->second);
  };

  json out = json::array();
  int order = 0;
  for (const auto& d : drawers()) {
    json drawer = {{"id", d.id}, {"name", d.name}, {"displayName", d.name}, {"depth", 1}, {"parentId", ""},
                   {"usageScore", score(d.id)}, {"orderIndex", order++}, {"recursiveCount", 0}};
    int64_t drawer_count = 0;
    json compartments = json::array();
    int sub = 0;
    for (const auto& comp : d.compartments) {
      json names = json::array();
      int64_t count = 0;
      for (const auto& t : topics) {
        if (t.value("mountedFolderId", std::string()) != comp.id) continue;
        names.push_back(t["name"]);
        count += t.value("memberCount", int64_t{0});
      }
      drawer_count += count;
      compartments.push_back({{"id", comp.id}, {"name", comp.name}, {"displayName", comp.name}, {"depth", 2},
                              {"parentId", d.id}, {"usageScore", score(comp.id)}, {"orderIndex", sub++},
                              {"topicNames", names}, {"recursiveCount", count}});
    }
    drawer["recursiveCount"] = drawer_count;
    out.push_back(std::move(drawer));
    for (auto& comp : compartments) out.push_back(std::move(comp));
  }
  return out;
}

int64_t scores_change_at(store::Conn& c, const std::string& user, int64_t now_ms) {
  // A second early covers the rounding of pow and log2.
  constexpr int64_t kMarginMs = 1000;
  int64_t at = service::kForever;
  auto s = c.query("SELECT score, at_ms FROM org_folder_usage WHERE user_id = ?1", user);
  while (s.next()) {
    const double score = s.real(0);
    const int64_t since = s.integer(1);
    const double now = decayed(score, since, now_ms);
    // The shown value k/1000 turns to (k-1)/1000 once the score falls below (k - 0.5)/1000.
    const double k = std::round(now * 1000);
    if (k <= 0 || score <= 0) continue;
    const double below = (k - 0.5) / 1000;
    const double change = static_cast<double>(since) + kHalfLifeMs * std::log2(score / below);
    at = std::min(at, std::max(now_ms, static_cast<int64_t>(change) - kMarginMs));
  }
  return at;
}

void record_use(store::Conn& c, const std::string& user, const std::string& folder_id, const std::string& kind,
                int64_t now_ms) {
  if (!known(folder_id)) http::not_found("找不到这个抽屉");
  double weight = kind == "view" ? 1 : kind == "open" ? 2 : 0;
  if (weight == 0) http::bad_request("kind 只能是 view 或 open");
  double current = 0;
  auto s = c.query("SELECT score, at_ms FROM org_folder_usage WHERE user_id = ?1 AND folder_id = ?2", user, folder_id);
  if (s.next()) current = decayed(s.real(0), s.integer(1), now_ms);
  c.run(
      "INSERT INTO org_folder_usage (user_id, folder_id, score, at_ms) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (user_id, folder_id) DO UPDATE SET score = excluded.score, at_ms = excluded.at_ms",
      user, folder_id, current + weight, now_ms);
  repo::change_log::record_collection(c, user, "folders");
}

}  // namespace qlet::organise::folders
