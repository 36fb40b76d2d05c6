// The page files built into the program.
#pragma once

#include <string_view>
#include <vector>

namespace qlet::gtk {

struct EmbeddedFile {
  std::string_view path;  // "index.html", "assets/index-….js", "__host/event.js"
  std::string_view mime;  // exact type, e.g. "text/javascript"
  std::string_view data;
};

// Served under quillet://localhost/: the page build and the bridge modules
// ("__host/"). Paths under "__inject/" are the scripts the shell injects, and
// "__icon/" holds the program's icon; neither is ever served.
std::vector<EmbeddedFile> embedded_file_list();

inline constexpr std::string_view kBuiltinIconPath = "__icon/com.quillet.app.png";

// nullptr when no such file.
const EmbeddedFile* find_embedded(std::string_view path);

}  // namespace qlet::gtk
