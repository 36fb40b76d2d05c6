#include "service/media.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include <fstream>
#include <sstream>

#include "http/error.h"
#include "repositories/media.h"
#include "service/clock.h"
#include "service/crypto.h"

namespace qlet::service {
namespace fs = std::filesystem;
using http::Access;
using http::Reply;
using http::Request;
using nlohmann::json;

namespace {

constexpr int64_t kUrlLifetimeS = 3600;
// Expiry moments are rounded up to this step so an address stays the same
// for a while and the browser's cache can reuse the image.
constexpr int64_t kUrlStepS = 600;
constexpr size_t kMaxRefreshIds = 50;

bool valid_media_id(const std::string& id) {
  if (id.size() != 17 || id[0] != 'm') return false;
  for (size_t i = 1; i < id.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
  return true;
}

}  // namespace

std::string sniff_image_type(const std::string& d) {
  auto starts = [&](std::string_view p, size_t at = 0) { return d.size() >= at + p.size() && d.compare(at, p.size(), p) == 0; };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  if (starts("ftyp", 4)) {
    for (std::string_view brand : {"heic", "heix", "hevc", "heim", "heis"})
      if (starts(brand, 8)) return "image/heic";
    for (std::string_view brand : {"mif1", "msf1"})
      if (starts(brand, 8)) return "image/heif";
    if (starts("avif", 8)) return "image/avif";
  }
  return {};
}

MediaStore::MediaStore(const fs::path& data_dir) : dir_(data_dir / "media") {
  fs::create_directories(dir_);
  key_ = load_or_create_secret(data_dir / "media.key");
}

fs::path MediaStore::file(const std::string& media_id) const { return dir_ / media_id; }

std::string MediaStore::signature(const std::string& media_id, int64_t expires_s) const {
  return hmac(key_, media_id + "\n" + std::to_string(expires_s));
}

std::string MediaStore::url(const std::string& media_id) const {
  int64_t exp = now_ms() / 1000 + kUrlLifetimeS;
  exp = (exp + kUrlStepS - 1) / kUrlStepS * kUrlStepS;
  return origin_ + "/media/" + media_id + "?exp=" + std::to_string(exp) + "&sig=" + signature(media_id, exp);
}

void MediaStore::remove_file(const std::string& media_id) const {
  std::error_code ec;
  fs::remove(file(media_id), ec);
}

void MediaStore::add_routes(http::Router& router, store::Database& db) const {
  router.post("/api/media", Access::user, [this, &db](Request& req) {
    const std::string& data = req.raw.body;
    if (data.empty()) http::bad_request("没有收到图片内容");
    if (data.size() > kMaxMediaBytes) throw http::Error(413, "图片不能超过 10 MB");
    const std::string type = sniff_image_type(data);
    if (type.empty()) throw http::Error(415, "只支持 PNG、JPEG、GIF、WebP、HEIC 图片");

    const std::string id = new_id('m');
    // The file is durable before the row that points to it commits.
    fs::path tmp = file(id);
    tmp += ".part";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
      if (!out.flush()) {
        remove_file(id + ".part");
        throw http::Error(503, "图片保存失败，请稍后重试");
      }
    }
    if (FILE* f = std::fopen(tmp.c_str(), "rb")) {
      ::fsync(fileno(f));
      std::fclose(f);
    }
    fs::rename(tmp, file(id));
    try {
      db.write([&](store::Conn& c) {
        repo::media::insert(c, id, req.user(), type, static_cast<int64_t>(data.size()), now_iso());
      });
    } catch (...) {
      remove_file(id);
      throw;
    }
    return Reply(json{{"id", id}, {"url", url(id)}}, 201);
  });

  router.post("/api/media/refresh", Access::user, [this, &db](Request& req) {
    json body = req.body();
    if (!body.contains("ids") || !body["ids"].is_array()) http::bad_request("缺少图片 id 列表");
    if (body["ids"].size() > kMaxRefreshIds) http::bad_request("一次最多刷新 50 张图片");
    json items = json::array();
    db.read([&](store::Conn& c) {
      for (const json& id : body["ids"]) {
        if (!id.is_string()) continue;
        const std::string mid = id.get<std::string>();
        if (repo::media::owned(c, mid, req.user())) items.push_back({{"id", mid}, {"url", url(mid)}});
      }
    });
    return Reply(json{{"items", items}});
  });

  // Opened by image elements, so it is authorised by the signature alone.
  router.get("/media/{id}", Access::open, [this, &db](Request& req) {
    const std::string id = req.param("id");
    const std::string sig = req.query("sig");
    const int64_t exp_s = req.query_int("exp", "图片地址无效").value_or(0);
    if (!valid_media_id(id) || !equal_secret(sig, signature(id, exp_s)))
      throw http::Error(403, "图片地址无效");
    if (exp_s < now_ms() / 1000) throw http::Error(403, "图片地址已过期");
    auto type = db.read([&](store::Conn& c) { return repo::media::content_type(c, id); });
    std::ifstream in(file(id), std::ios::binary);
    if (!type || !in) http::not_found("图片不存在");
    std::ostringstream data;
    data << in.rdbuf();
    Reply r = Reply::bytes(data.str(), *type);
    r.headers.emplace("Cache-Control", "private, max-age=600");
    r.headers.emplace("X-Content-Type-Options", "nosniff");
    return r;
  });
}

}  // namespace qlet::service
