#include "service/organise/comb.h"

#include <algorithm>
#include <array>

#include "http/error.h"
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
bool oneOf(const std::array<const char*, N>& set, const std::string& v) {
  return std::any_of(set.begin(), set.end(), [&](const char* s) { return v == s; });
}

// Offsets in the client's terms: UTF-16 code units.
int64_t utf16Length(const std::string& s) {
  int64_t n = 0;
  for (char32_t c : text::decode(s)) n += c >= 0x10000 ? 2 : 1;
  return n;
}

std::string contentOf(store::Conn& c, const std::string& user, const std::string& fragmentId) {
  auto content = c.text("SELECT content FROM fragments WHERE id = ?1 AND user_id = ?2", fragmentId, user);
  if (!content) http::not_found("找不到这条碎片");
  return *content;
}

json load(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId) {
  contentOf(c, user, fragmentId);
  auto item = c.text("SELECT item FROM org_comb WHERE id = ?1 AND user_id = ?2 AND fragment_id = ?3", itemId, user,
                     fragmentId);
  if (!item) http::not_found("找不到这个小堆");
  return json::parse(*item);
}

void save(store::Conn& c, const json& item) {
  c.run("UPDATE org_comb SET item = ?1 WHERE id = ?2", item.dump(), item["id"].get<std::string>());
}

std::string boundedText(const json& body, const char* key, size_t max, const char* what) {
  if (!body.contains(key) || !body[key].is_string()) http::bad_request(std::string(what) + "不能为空");
  std::string v = text::trim(body[key].get<std::string>());
  if (v.empty()) http::bad_request(std::string(what) + "不能为空");
  if (text::length(v) > max) http::bad_request(std::string(what) + "最多 " + std::to_string(max) + " 个字");
  return v;
}

}  // namespace

json items(store::Conn& c, const std::string& user, const std::string& fragmentId) {
  contentOf(c, user, fragmentId);
  json out = json::array();
  auto s = c.query("SELECT item FROM org_comb WHERE user_id = ?1 AND fragment_id = ?2 ORDER BY created_ms DESC, id",
                   user, fragmentId);
  while (s.next()) out.push_back(json::parse(s.text(0)));
  return {{"items", out}};
}

json create(store::Conn& c, const std::string& user, const std::string& fragmentId, const json& body, int64_t nowMs) {
  std::string content = contentOf(c, user, fragmentId);
  json item = {{"id", service::new_id('c')}, {"status", "todo"}, {"spawned", false}, {"thoughts", json::array()}};
  if (body.value("free", false)) {
    item["free"] = true;
    item["title"] = boundedText(body, "title", kMaxTitle, "标题");
  } else {
    if (!body.contains("quoteStart") || !body["quoteStart"].is_number_integer() || !body.contains("quoteEnd") ||
        !body["quoteEnd"].is_number_integer())
      http::bad_request("需要 quoteStart 和 quoteEnd，或 free 和 title");
    int64_t start = body["quoteStart"], end = body["quoteEnd"];
    if (start < 0 || end <= start || end > utf16Length(content)) http::bad_request("引用的位置不在原文范围内");
    item["free"] = false;
    item["quoteStart"] = start;
    item["quoteEnd"] = end;
    item["quoteText"] = boundedText(body, "quoteText", kMaxQuote, "引用");
  }
  c.run("INSERT INTO org_comb (id, user_id, fragment_id, item, created_ms) VALUES (?1, ?2, ?3, ?4, ?5)",
        item["id"].get<std::string>(), user, fragmentId, item.dump(), nowMs);
  return item;
}

void update(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
            const json& body) {
  json item = load(c, user, fragmentId, itemId);
  if (body.contains("status")) {
    std::string status = body["status"].is_string() ? body["status"].get<std::string>() : "";
    if (!oneOf(kStatuses, status)) http::bad_request("status 只能是 todo、thinking 或 done");
    item["status"] = status;
  } else if (body.contains("spawned")) {
    if (!body["spawned"].is_boolean()) http::bad_request("spawned 必须是 true 或 false");
    item["spawned"] = body["spawned"];
  } else if (body.contains("title")) {
    item["title"] = boundedText(body, "title", kMaxTitle, "标题");
  } else {
    http::bad_request("需要 status、spawned 或 title 之一");
  }
  save(c, item);
}

void remove(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId) {
  load(c, user, fragmentId, itemId);
  c.run("DELETE FROM org_comb WHERE id = ?1", itemId);
}

json addThought(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
                const json& body) {
  json item = load(c, user, fragmentId, itemId);
  std::string who = body.contains("who") && body["who"].is_string() ? body["who"].get<std::string>() : "";
  if (!oneOf(kKinds, who)) http::bad_request("想法的种类不对");
  json thought = {{"id", service::new_id('h')}, {"who", who}, {"txt", boundedText(body, "txt", kMaxThought, "想法")}};
  item["thoughts"].push_back(thought);
  save(c, item);
  return thought;
}

void removeThought(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
                   const std::string& thoughtId) {
  json item = load(c, user, fragmentId, itemId);
  json kept = json::array();
  for (const auto& t : item["thoughts"])
    if (t.value("id", "") != thoughtId) kept.push_back(t);
  if (kept.size() == item["thoughts"].size()) http::not_found("找不到这条想法");
  item["thoughts"] = kept;
  save(c, item);
}

}  // namespace qlet::organise::comb
