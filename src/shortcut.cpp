#include "shortcut.h"

namespace qlet {

std::optional<platform::Shortcut> parse_shortcut(std::string_view) { return std::nullopt; }
void register_shortcut(App&, const std::string&) {}

}  // namespace qlet
