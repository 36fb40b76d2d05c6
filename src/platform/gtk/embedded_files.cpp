#include "platform/gtk/embedded_files.h"

#include <string>
#include <unordered_map>

namespace qlet::gtk {

const EmbeddedFile* find_embedded(std::string_view path) {
  static const std::vector<EmbeddedFile> files = embedded_file_list();
  static const std::unordered_map<std::string_view, const EmbeddedFile*> by_path = [] {
    std::unordered_map<std::string_view, const EmbeddedFile*> map;
    for (const auto& file : files) map.emplace(file.path, &file);
    return map;
  }();
  auto it = by_path.find(path);
  return it == by_path.end() ? nullptr : it->second;
}

}  // namespace qlet::gtk
