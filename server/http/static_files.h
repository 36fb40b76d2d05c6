// The page's files under --ui DIR: "/" is index.html, each file goes out with
// its MIME type, and nothing outside DIR can be reached.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "http/router.h"

namespace qlet::http {

class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);
  // The file for a request path, or nothing when there is none.
  std::optional<Reply> serve(const std::string& path) const;

 private:
  std::filesystem::path root_;
};

std::string mime_type(const std::filesystem::path& file);

}  // namespace qlet::http
