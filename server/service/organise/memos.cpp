#include "service/organise/memos.h"

#include "http/error.h"
#include "repositories/change_log.h"
#include "repositories/fragments.h"
#include "service/crypto.h"
#include "service/civil.h"
#include "service/organise/text.h"

namespace qlet::organise::memos {

namespace {

// Reminders are offered while the capture is fresh; older ones are left alone.
constexpr int64_t kOfferWindowMs = 7LL * 24 * 3600 * 1000;
constexpr size_t kMaxWhat = 200;

json memo_json(const store::Stmt& s) {
  json m = {{"id", s.text(0)}, {"what", s.text(3)}};
  if (!s.is_null(1)) m["fragmentId"] = s.text(1);
  m["at"] = s.is_null(2) ? json(nullptr) : json(s.text(2));
  return m;
}

}  // namespace

json list(store::Conn& c, const std::string& user) {
  json out = json::array();
  auto s = c.query("SELECT id, fragment_id, at, what FROM org_memos WHERE user_id = ?1 ORDER BY created_ms, id", user);
  while (s.next()) out.push_back(memo_json(s));
  return out;
}

json create(store::Conn& c, const std::string& user, const json& body, int64_t now_ms) {
  std::optional<std::string> fragment_id, at;
  if (body.contains("fragmentId") && !body["fragmentId"].is_null()) {
    if (!body["fragmentId"].is_string()) http::bad_request("fragmentId 必须是文本");
    fragment_id = body["fragmentId"].get<std::string>();
    if (!repo::fragments::exists(c, user, *fragment_id)) http::not_found("找不到这条碎片");
  }
  if (body.contains("at") && !body["at"].is_null()) {
    if (!body["at"].is_string() || !civil::parse_date(body["at"].get<std::string>()))
      http::bad_request("at 应为 YYYY-MM-DD 形式的日期");
    at = body["at"].get<std::string>();
  }
  if (!body.contains("what") || !body["what"].is_string()) http::bad_request("备忘内容不能为空");
  std::string what = text::trim(body["what"].get<std::string>());
  if (what.empty()) http::bad_request("备忘内容不能为空");
  if (text::length(what) > kMaxWhat) http::bad_request("备忘最多 200 个字");
  std::string id = service::new_id('m');
  c.run("INSERT INTO org_memos (id, user_id, fragment_id, at, what, created_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)", id,
        user, fragment_id, at, what, now_ms);
  repo::change_log::record_collection(c, user, "memos");
  json m = {{"id", id}, {"what", what}, {"at", at ? json(*at) : json(nullptr)}};
  if (fragment_id) m["fragmentId"] = *fragment_id;
  return m;
}

void remove(store::Conn& c, const std::string& user, const std::string& id) {
  if (c.run("DELETE FROM org_memos WHERE id = ?1 AND user_id = ?2", id, user) == 0) http::not_found("找不到这条备忘");
  repo::change_log::record_collection(c, user, "memos");
}

void save_reminders(store::Conn& c, const std::string& user, const std::string& fragment_id, int64_t captured_ms,
                    const std::vector<Reminder>& reminders) {
  // The cast keeps the check but steers SQLite to the fragment's key instead of the user index.
  c.run("DELETE FROM org_reminders WHERE fragment_id = ?1 AND CAST(user_id AS TEXT) = ?2", fragment_id, user);
  int position = 0;
  for (const auto& r : reminders)
    c.run("INSERT INTO org_reminders (fragment_id, user_id, position, at, time, what, confidence, captured_ms) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
          fragment_id, user, position++, r.at, r.time, r.what, r.confidence, captured_ms);
}

json open_reminders(store::Conn& c, const std::string& user, int64_t now_ms) {
  json out = json::array();
  auto s = c.query(
      "SELECT fragment_id, at, what, confidence FROM org_reminders "
      "WHERE user_id = ?1 AND answer IS NULL AND captured_ms >= ?2 AND at >= ?3 ORDER BY captured_ms, position",
      user, now_ms - kOfferWindowMs, local_date(now_ms));
  while (s.next())
    out.push_back({{"fragmentId", s.text(0)}, {"at", s.text(1)}, {"what", s.text(2)}, {"confidence", s.text(3)}});
  return out;
}

void answer(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& answer) {
  c.run("UPDATE org_reminders SET answer = ?1 WHERE fragment_id = ?2 AND CAST(user_id AS TEXT) = ?3 AND answer IS NULL", answer,
        fragment_id, user);
}

}  // namespace qlet::organise::memos
