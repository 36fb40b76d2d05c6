// Uploaded images: files under DATA/media, and download addresses signed with
// a key kept in DATA/media.key (made at first start) that stop working after
// an hour.
#pragma once

#include <filesystem>
#include <string>

#include "http/router.h"
#include "store/db.h"

namespace qlet::service {

inline constexpr size_t kMaxMediaBytes = 10 * 1024 * 1024;

class MediaStore {
 public:
  explicit MediaStore(const std::filesystem::path& data_dir);

  // Absolute download addresses need the service's own origin, known once bound.
  void set_origin(std::string origin) { origin_ = std::move(origin); }
  std::string url(const std::string& media_id) const;

  // Removes stored files of media that no fragment or upload row keeps.
  void remove_file(const std::string& media_id) const;

  void add_routes(http::Router& router, store::Database& db) const;

 private:
  std::string signature(const std::string& media_id, int64_t expires_s) const;
  std::filesystem::path file(const std::string& media_id) const;

  std::filesystem::path dir_;
  std::string key_;
  std::string origin_;
};

// The image type of a file by its first bytes, or empty when it is none we take.
std::string sniff_image_type(const std::string& data);

}  // namespace qlet::service
