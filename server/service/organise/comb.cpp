#include "service/organise/comb.h"

#include <algorithm>
#include <array>

#include "http/error.h"
#include "repositories/fragments.h"
#include "service/crypto.h"
#include "service/organise/text.h"

namespace qlet::organise::comb {

namespace {

constexpr size_t kMaxQuote = 600;
constexpr size_t kMaxTitle = 120;
constexpr size_t kMaxThought = 500;
constexpr std::array<const char*, 3> kStatuses = {"todo", "thinking", "done"};
constexpr std::array<const char*, 5> kKinds = {"我的疑问", "方向", "风险", "老板意见", "以后再说"};

template <size_t N>
bool one_of(const std::array<const char*, N>& set, const std::string& v) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return v == s; });
}

// Offsets in the client's terms: UTF-16 code units.
int64_t utf16_length(const std::string& s) {
  int64_t n = 0;
  for (char32_t c : text::decode(s)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

std::string content_of(store::Conn& c, const std::string& user, const std::string& fragment_id) {
  auto content = repo::fragments::content(c, user, fragment_id);
  if (!content) http::not_found("找不到这条碎片");
  return *content;
}

json load(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id) {
  content_of(c, user, fragment_id);
  auto item = c.text("SELECT item FROM org_comb WHERE id = ?1 AND user_id = ?2 AND fragment_id = ?3", item_id, user,
                     fragment_id);
  if (!item) http::not_found("找不到这个小堆");
  return json::parse(*item);
}

void save(store::Conn& c, const json& item) {
  c.run("UPDATE org_comb SET item = ?1 WHERE id = ?2", item.dump(), item["id"].get<std::string>());
}

std::string bounded_text(const json& body, const char* key, size_t max, const char* what) {
  if (!body.contains(key) || !body[key].is_string()) http::bad_request(std::string(what) + "不能为空");
  std::string v = text::trim(body[key].get<std::string>());
  if (v.empty()) http::bad_request(std::string(what) + "不能为空");
  if (text::length(v) > max) http::bad_request(std::string(what) + "最多 " + std::to_string(max) + " 个字");
  return v;
}

}  // namespace

json items(store::Conn& c, const std::string& user, const std::string& fragment_id) {
  content_of(c, user, fragment_id);
  json out = json::array();
  auto s = c.query("SELECT item FROM org_comb WHERE user_id = ?1 AND fragment_id = ?2 ORDER BY created_ms DESC, id",
                   user, fragment_id);
  while (s.next()) out.push_back(json::parse(s.text(0)));
  return {{"items", out}};
}

json create(store::Conn& c, const std::string& user, const std::string& fragment_id, const json& body, int64_t now_ms) {
  std::string content = content_of(c, user, fragment_id);
  json item = {{"id", service::new_id('c')}, {"status", "todo"}, {"spawned", false}, {"thoughts", json::array()}};
  if (body.value("free", false)) {
    item["free"] = true;
    item["title"] = bounded_text(body, "title", kMaxTitle, "标题");
  } else {
    if (!body.contains("quoteStart") || !body["quoteStart"].is_number_integer() || !body.contains("quoteEnd") ||
        !body["quoteEnd"].is_number_integer())
      http::bad_request("需要 quoteStart 和 quoteEnd，或 free 和 title");
    int64_t start = body["quoteStart"], end = body["quoteEnd"];
    if (start < 0 || end <= start || end > utf16_length(content)) http::bad_request("引用的位置不在原文范围内");
    item["free"] = false;
    item["quoteStart"] = start;
    item["quoteEnd"] = end;
    item["quoteText"] = bounded_text(body, "quoteText", kMaxQuote, "引用");
  }
  c.run("INSERT INTO org_comb (id, user_id, fragment_id, item, created_ms) VALUES (?1, ?2, ?3, ?4, ?5)",
        item["id"].get<std::string>(), user, fragment_id, item.dump(), now_ms);
  return item;
}

void update(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
            const json& body) {
  json item = load(c, user, fragment_id, item_id);
  if (body.contains("status")) {
    std::string status = body["status"].is_string() ? body["status"].get<std::string>() : "";
    if (!one_of(kStatuses, status)) http::bad_request("status 只能是 todo、thinking 或 done");
    item["status"] = status;
  } else if (body.contains("spawned")) {
    if (!body["spawned"].is_boolean()) http::bad_request("spawned 必须是 true 或 false");
    item["spawned"] = body["spawned"];
  } else if (body.contains("title")) {
    item["title"] = bounded_text(body, "title", kMaxTitle, "标题");
  } else {
    http::bad_request("需要 status、spawned 或 title 之一");
  }
  save(c, item);
}

void remove(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id) {
  load(c, user, fragment_id, item_id);
  c.run("DELETE FROM org_comb WHERE id = ?1", item_id);
}

json add_thought(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
                 const json& body) {
  json item = load(c, user, fragment_id, item_id);
  std::string who = body.contains("who") && body["who"].is_string() ? body["who"].get<std::string>() : "";
  if (!one_of(kKinds, who)) http::bad_request("想法的种类不对");
  json thought = {{"id", service::new_id('h')}, {"who", who}, {"txt", bounded_text(body, "txt", kMaxThought, "想法")}};
  item["thoughts"].push_back(thought);
  save(c, item);
  return thought;
}

void remove_thought(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
                    const std::string& thought_id) {
  json item = load(c, user, fragment_id, item_id);
  json kept = json::array();
  for (const auto& t : item["thoughts"])
    if (t.value("id", "") != thought_id) kept.push_back(t);
  if (kept.size() == item["thoughts"].size()) http::not_found("找不到这条想法");
  item["thoughts"] = kept;
  save(c, item);
}

}  // namespace qlet::organise::comb
