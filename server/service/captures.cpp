#include "service/captures.h"

#include <set>

#include "http/error.h"
#include "repositories/change_log.h"
#include "repositories/fragments.h"
#include "repositories/media.h"
#include "service/civil.h"
#include "service/clock.h"
#include "service/crypto.h"
#include "service/fragments.h"
#include "service/media.h"

namespace qlet::service {
using http::Access;
using http::Reply;
using http::Request;

namespace {

const std::set<std::string> kChannels = {"hotkey", "clipboard", "share", "voice", "image", "link", "import"};

struct Capture {
  std::string content;
  std::optional<std::string> original;  // the whole text when `content` was cut
  size_t original_length = 0;
  std::optional<std::string> client_id;
  std::string captured_at;
  int64_t captured_ms = 0;
  std::string channel = "hotkey";
  std::optional<std::string> source_app;
  std::vector<std::string> media_ids;
};

std::optional<std::string> optional_string(const json& body, const char* key, size_t max_len, const char* error) {
  if (!body.contains(key) || body[key].is_null()) return std::nullopt;
  if (!body[key].is_string() || body[key].get_ref<const std::string&>().size() > max_len) http::unprocessable(error);
  return body[key].get<std::string>();
}

Capture parse_capture(const json& body) {
  Capture c;
  if (!body.contains("content") || !body["content"].is_string()) http::unprocessable("缺少记录内容");
  c.content = body["content"].get<std::string>();
  std::string whole = c.content;
  c.original_length = truncate_chars(c.content, kMaxContentChars);
  if (c.original_length > kMaxContentChars) {
    truncate_chars(whole, kMaxOriginalChars);
    c.original = std::move(whole);
  }

  c.client_id = optional_string(body, "clientId", 128, "clientId 格式不对");
  if (c.client_id && c.client_id->empty()) c.client_id.reset();
  c.source_app = optional_string(body, "sourceApp", 200, "sourceApp 格式不对");
  if (auto ch = optional_string(body, "channel", 20, "不支持的记录渠道")) {
    if (!kChannels.count(*ch)) http::unprocessable("不支持的记录渠道");
    c.channel = *ch;
  }
  c.captured_ms = now_ms();
  c.captured_at = civil::iso_utc(c.captured_ms);
  if (auto at = optional_string(body, "capturedAt", 40, "记录时间格式不对")) {
    auto ms = civil::parse_iso(*at);
    if (!ms) http::unprocessable("记录时间格式不对");
    c.captured_at = *at;
    c.captured_ms = *ms;
  }
  if (body.contains("attachments") && !body["attachments"].is_null()) {
    if (!body["attachments"].is_array()) http::unprocessable("附件格式不对");
    for (const json& id : body["attachments"]) {
      if (!id.is_string()) http::unprocessable("附件格式不对");
      c.media_ids.push_back(id.get<std::string>());
    }
    if (c.media_ids.size() > kMaxAttachments) http::unprocessable("一条最多带 9 张图片");
  }
  bool blank = c.content.find_first_not_of(" \t\r\n") == std::string::npos;
  if (blank && c.media_ids.empty()) http::unprocessable("内容不能为空");
  return c;
}

struct Stored {
  std::string id;
  bool duplicate;
};

Stored store_capture(store::Conn& conn, const std::string& user, const Capture& c) {
  if (c.client_id) {
    if (auto id = repo::fragments::id_by_client(conn, user, *c.client_id)) return {*id, true};
    // A retry whose first send was stored and then deleted: deleted stays deleted.
    if (repo::fragments::client_deleted(conn, user, *c.client_id)) throw http::Error(410, kDeletedCaptureText);
  }
  for (const auto& mid : c.media_ids)
    if (!repo::media::owned(conn, mid, user)) http::unprocessable("图片不存在或已失效，请重新添加");

  repo::fragments::NewFragment f{new_ordered_id('f', now_ms()), user, c.client_id, c.content, digest(c.content).substr(0, 32),
                                 c.media_ids.empty() ? "text" : "image", c.captured_at, c.captured_ms, now_iso(),
                                 c.channel, c.source_app, c.original.has_value(),
                                 static_cast<int64_t>(c.original_length), c.original, c.media_ids};
  repo::fragments::insert(conn, f);
  repo::fragments::record_put(conn, user, f.id);
  return {f.id, false};
}

}  // namespace

size_t truncate_chars(std::string& text, size_t max_chars) {
  size_t chars = 0, cut = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (chars == max_chars) cut = i;
    ++chars;
  }
  if (cut != std::string::npos) text.resize(cut);
  return chars;
}

void add_capture_routes(http::Router& router, Services& services, const MediaStore& media,
                        FragmentProcessor& processor) {
  store::Database& db = services.db;
  const Fragments& fragments = services.fragments;

  router.post("/api/fragments", Access::user, [&db, &fragments, &processor](Request& req) {
    const Capture capture = parse_capture(req.body());
    const std::string& user = req.user();
    // Organising too far behind: a new capture waits in the client's outbox
    // (a retry of one already stored is still answered).
    const int retry_after = processor.retry_after_seconds();
    auto busy = [&] {
      Reply busy(json{{"error", kBusyText}}, 503);
      busy.headers.emplace("Retry-After", std::to_string(retry_after));
      return busy;
    };
    // Refused without a turn at the writer, which organising needs to catch up.
    if (retry_after > 0 && !(capture.client_id && db.read([&](store::Conn& c) {
          return repo::fragments::id_by_client(c, user, *capture.client_id).has_value();
        })))
      return busy();
    const auto [stored, fragment] = db.write([&](store::Conn& c) {
      if (retry_after > 0 && !(capture.client_id && repo::fragments::id_by_client(c, user, *capture.client_id)))
        return std::pair{Stored{}, std::optional<json>()};
      Stored s = store_capture(c, user, capture);
      if (!s.duplicate) processor.queue_accepted(c, user, s.id);
      return std::pair{s, fragments.get(c, user, s.id)};
    });
    if (!fragment) return busy();
    // Committed: from here on the capture survives any crash.
    if (!stored.duplicate) processor.accepted(user, stored.id);
    return Reply(json{{"fragment", *fragment}, {"reminder", nullptr}, {"duplicate", stored.duplicate}},
                 stored.duplicate ? 200 : 201);
  });

  // {archived: true} archives a fragment (it leaves the stream, stays searchable and in its topic);
  // {archived: false} brings it back.
  router.post("/api/fragments/{id}/archive", Access::user, [&db, &fragments](Request& req) {
    const json body = req.body();
    if (!body.contains("archived") || !body["archived"].is_boolean()) http::bad_request("archived 必须是 true 或 false");
    const bool archived = body["archived"];
    const std::string& user = req.user();
    const std::string id = req.param("id");
    json fragment = db.write([&](store::Conn& c) {
      auto state = repo::fragments::state(c, user, id);
      if (!state) http::not_found("找不到这条碎片");
      if (*state == "processing") throw http::Error(409, "还在整理，整理好了再归档");
      const std::string next = archived ? "archived" : "ready";
      if (*state != next) {
        repo::fragments::set_state(c, id, next);
        repo::fragments::record_put(c, user, id);
      }
      return *fragments.get(c, user, id);
    });
    return Reply(json{{"fragment", fragment}});
  });

  router.get("/api/fragments", Access::user, [&db, &fragments](Request& req) {
    const int64_t limit = req.query_int("limit", "limit 必须是数字").value_or(2000);
    if (limit < 1 || limit > 5000) http::bad_request("limit 须在 1 到 5000 之间");
    return Reply::bytes(db.read([&](store::Conn& c) { return fragments.list_text(c, req.user(), 0, limit); }),
                        "application/json");
  });

  router.del("/api/fragments/{id}", Access::user, [&db, &processor, &media](Request& req) {
    const std::string& user = req.user();
    const std::string id = req.param("id");
    auto orphaned = db.write([&](store::Conn& c) {
      auto media_ids = repo::fragments::remove(c, user, id, now_ms());
      if (!media_ids) http::not_found("找不到这条碎片");
      repo::change_log::record_delete(c, user, id, now_ms());
      processor.queue_deleted(c, user, id);
      return repo::media::remove_unlinked(c, *media_ids);
    });
    for (const auto& mid : orphaned) media.remove_file(mid);
    processor.deleted(user, id);
    return Reply(json{{"ok", true}});
  });
}

}  // namespace qlet::service
