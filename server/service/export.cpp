#include "service/export.h"

#include <algorithm>
#include <map>

#include "http/error.h"
#include "repositories/fragments.h"
#include "service/clock.h"
#include "service/fragments.h"

namespace qlet::service {

std::string export_markdown(const std::vector<json>& fragments, const json& topics, const json& memos) {
  std::string out = "# Quillet 碎片导出\n\n共 " + std::to_string(fragments.size()) + " 条\n";
  for (auto it = fragments.rbegin(); it != fragments.rend(); ++it) {
    const json& f = *it;
    const std::string at = f.value("capturedAt", "");
    out += "\n## " + at.substr(0, 10) + " " + (at.size() >= 16 ? at.substr(11, 5) : "");
    if (auto t = f.value("title", ""); !t.empty()) out += " · " + t;
    out += "\n\n" + f.value("originalContent", f.value("content", "")) + "\n";
    std::string meta;
    if (auto c = f.value("category", ""); !c.empty()) meta += "主题：" + c;
    if (f.contains("tags") && f["tags"].is_array() && !f["tags"].empty()) {
      if (!meta.empty()) meta += " · ";
      meta += "标签：";
      for (size_t i = 0; i < f["tags"].size(); ++i)
        meta += (i ? "、" : "") + f["tags"][i].get<std::string>();
    }
    if (!meta.empty()) out += "\n> " + meta + "\n";
    if (memos.is_array())
      for (const json& m : memos)
        if (m.value("fragmentId", "") == f.value("id", "")) {
          out += "\n- 备忘：" + m.value("what", "");
          if (m.contains("at") && m["at"].is_string()) out += "（" + m["at"].get<std::string>() + "）";
          out += "\n";
        }
  }
  if (topics.is_array() && !topics.empty()) {
    out += "\n## 主题\n\n";
    for (const json& t : topics) {
      const json& shown = t.contains("displayName") && t["displayName"].is_string() ? t["displayName"] : t["name"];
      out += "- " + (shown.is_string() ? shown.get<std::string>() : std::string()) + "（" +
             std::to_string(t.value("memberCount", 0)) + " 条）\n";
    }
  }
  return out;
}

void add_export_routes(http::Router& router, Services& services) {
  router.get("/api/me/export", http::Access::user, [&services](http::Request& req) {
    const std::string format = req.query("format");
    if (format != "markdown" && format != "json") http::bad_request("导出格式只能是 markdown 或 json");
    const std::string stamp = now_iso();
    std::string date = stamp.substr(0, 10);
    date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
    return http::Reply(services.db.read([&](store::Conn& c) {
      std::vector<json> fragments = services.fragments.list(c, req.user());
      // Truncated captures are exported whole.
      const auto originals = repo::fragments::originals(c, req.user());
      for (json& f : fragments)
        if (auto it = originals.find(f["id"]); it != originals.end()) f["originalContent"] = it->second;
      json doc{{"exportedAt", stamp}, {"userId", req.user()}, {"fragments", fragments}};
      for (const char* name : {"topics", "memos"})
        if (services.collections.has(name)) doc[name] = services.collections.build(c, req.user(), name, now_ms());
      if (format == "markdown")
        return json{{"filename", "quillet-" + date + ".md"},
                    {"content", export_markdown(fragments, doc.value("topics", json()), doc.value("memos", json()))}};
      return json{{"filename", "quillet-" + date + ".json"}, {"content", doc.dump(2)}};
    }));
  });
}

}  // namespace qlet::service
