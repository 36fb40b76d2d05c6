#include "http/static_files.h"

#include <fstream>
#include <map>
#include <sstream>

namespace qlet::http {
namespace fs = std::filesystem;

std::string mime_type(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".map", "application/json"},
      {".svg", "image/svg+xml"}, {".png", "image/png"},
      {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".gif", "image/gif"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".woff2", "font/woff2"},
      {".woff", "font/woff"}, {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"}, {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  };
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

StaticFiles::StaticFiles(fs::path root) : root_(fs::weakly_canonical(std::move(root))) {}

std::optional<Reply> StaticFiles::serve(const std::string& path) const {
  // The path arrives decoded; refuse anything that could climb out.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
      path.find('\\') != std::string::npos)
    return std::nullopt;
  fs::path rel = fs::path(path.substr(1)).lexically_normal();
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  if (rel.empty() || path.back() == '/') rel /= "index.html";
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root_ / rel, ec);
  if (ec) return std::nullopt;
  auto [r, f] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (r != root_.end() || !fs::is_regular_file(file, ec)) return std::nullopt;

  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream data;
  data << in.rdbuf();
  Reply reply = Reply::bytes(data.str(), mime_type(file));
  // Built assets carry a content hash in their names; the entry page does not.
  reply.headers.emplace("Cache-Control", file.filename() == "index.html" ? "no-cache" : "public, max-age=3600");
  return reply;
}

}  // namespace qlet::http
