#include "service/organise/corrections.h"

#include <algorithm>

#include "http/error.h"
#include "service/crypto.h"
#include "service/organise/engine.h"
#include "service/organise/entity_records.h"
#include "service/organise/memos.h"
#include "service/organise/rules.h"
#include "service/organise/text.h"
#include "service/organise/topics.h"

namespace qlet::organise {

namespace {

constexpr size_t kMaxLabel = 24;
constexpr size_t kMaxSummary = 200;
constexpr size_t kLearnedWords = 3;

std::string member(const json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return "";
  if (!body[key].is_string()) http::bad_request(std::string(key) + " 必须是文本");
  return body[key].get<std::string>();
}

std::string required(const json& body, const char* key, size_t max_chars, const char* what) {
  std::string v = text::trim(member(body, key));
  if (v.empty()) http::bad_request(std::string(what) + "不能为空");
  if (text::length(v) > max_chars) http::bad_request(std::string(what) + "最多 " + std::to_string(max_chars) + " 个字");
  return v;
}

void mark_corrected(store::Conn& c, const std::string& id, const char* field) {
  c.run("INSERT INTO org_corrected (fragment_id, field) VALUES (?1, ?2) ON CONFLICT DO NOTHING", id, field);
}

// The fragment's strongest words now point at the category the user chose.
// Words the built-in rules use stay theirs, so one correction does not pull
// every "练习" or "会议" after it.
void learn(store::Conn& c, const std::string& user, const std::string& content, const std::string& category) {
  // English words are learnt when they name a thing: "finally" or "booked"
  // would pull every later note that happens to use them.
  auto learnable_word = [](const std::string& w) {
    if (rules::is_rule_keyword(w)) return false;
    bool latin = static_cast<unsigned char>(w[0]) < 0x80;
    return !latin || (rules::topic_word(w) && !rules::is_verb(w) && !rules::is_feeling_word(w));
  };
  std::vector<std::string> learnable;
  for (auto& w : rules::keywords(words(content)))
    if (learnable_word(w) && learnable.size() < kLearnedWords) learnable.push_back(rules::singular(w));
  for (const auto& w : learnable)
    c.run("INSERT INTO org_learned (user_id, word, category) VALUES (?1, ?2, ?3) "
          "ON CONFLICT (user_id, word) DO UPDATE SET category = excluded.category",
          user, w, category);
}

}  // namespace

json correct(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
             const json& body, int64_t now_ms) {
  auto row = f.text(c, user, id);
  if (!row) http::not_found("找不到这条碎片");
  std::string field = member(body, "field");
  if (field.empty()) http::bad_request("缺少 field");

  if (field == "category") {
    std::string category = required(body, "newValue", kMaxLabel, "类别");
    store_derived(c, f, user, id, json{{"category", category}, {"categoryRaw", nullptr}});
    mark_corrected(c, id, "category");
    mark_corrected(c, id, "categoryRaw");
    learn(c, user, row->content, category);
    topics::reconcile(c, user, now_ms);
  } else if (field == "tag-add" || field == "tag-remove") {
    bool add = field == "tag-add";
    std::string tag = add ? required(body, "newValue", kMaxLabel, "标签") : text::trim(member(body, "oldValue"));
    if (tag.empty()) http::bad_request("标签不能为空");
    json tags = json::array();
    for (const auto& t : row->derived.value("tags", json::array()))
      if (t != tag) tags.push_back(t);
    if (add) tags.push_back(tag);
    store_derived(c, f, user, id, json{{"tags", tags}});
    mark_corrected(c, id, "tags");
  } else if (field == "entity-remove") {
    std::string name = text::trim(member(body, "oldValue"));
    if (name.empty()) http::bad_request("实体名不能为空");
    entity_records::reject(c, f, user, name);
  } else if (field == "summary") {
    store_derived(c, f, user, id, json{{"summary", required(body, "newValue", kMaxSummary, "摘要")}});
    mark_corrected(c, id, "summary");
  } else if (field == "reminder-accept" || field == "reminder-reject") {
    memos::answer(c, user, id, field == "reminder-accept" ? "accepted" : "rejected");
  } else {
    http::bad_request("不认识的纠正项：" + field);
  }
  touch_derived(c, user);
  auto fragment = f.get(c, user, id);
  if (!fragment) http::not_found("找不到这条碎片");
  return *fragment;
}

json split_merge_group(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id) {
  auto row = f.text(c, user, id);
  if (!row) http::not_found("找不到这条碎片");
  std::string group = row->derived.value("mergeGroupId", "");
  if (group.empty()) throw http::Error(409, "这条没有和别的碎片合并");
  std::vector<std::string> members;
  {
    auto s = c.query("SELECT id FROM fragments WHERE user_id = ?1 AND json_extract(derived, '$.mergeGroupId') = ?2 "
                     "ORDER BY captured_ms, id",
                     user, group);
    while (s.next()) members.push_back(s.text(0));
  }
  json out = json::array();
  for (const auto& member : members) {
    store_derived(c, f, user, member, json{{"mergeGroupId", "mg-" + service::new_id('s')}});
    mark_corrected(c, member, "mergeGroupId");
    if (auto record = f.get(c, user, member)) out.push_back(std::move(*record));
  }
  return {{"fragments", out}};
}

}  // namespace qlet::organise
