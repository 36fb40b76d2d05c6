#include "capture_pos.h"

namespace qlet::capture_pos {

std::optional<std::filesystem::path> file(App&) { return std::nullopt; }
void save(App&) {}
void restore(App&) {}

}  // namespace qlet::capture_pos
