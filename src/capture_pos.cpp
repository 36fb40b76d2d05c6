#include "capture_pos.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace qlet::capture_pos {

namespace {

// Only a JSON integer that fits the coordinate type; a fraction or an
// exponent (812.0, 8e2) is a float to the parser and so refused.
std::optional<int32_t> coordinate(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(v);
  }
  const auto v = it->get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(v);
}

std::optional<platform::Position> read_position(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  const auto json = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto x = coordinate(json, "x");
  auto y = coordinate(json, "y");
  if (!x || !y) return std::nullopt;
  return platform::Position{*x, *y};
}

// Tested on the top-left corner only, in 64 bits so that a monitor at the
// far end of the coordinate range cannot overflow.
bool on_a_monitor(platform::Position p, const std::vector<platform::Monitor>& monitors) {
  for (const auto& m : monitors) {
    const int64_t right = int64_t{m.left} + m.width;
    const int64_t bottom = int64_t{m.top} + m.height;
    if (p.x >= m.left && p.y >= m.top && p.x < right && p.y < bottom) return true;
  }
  return false;
}

}  // namespace

std::optional<std::filesystem::path> file(App& app) {
  auto dir = app.shell.config_dir();
  if (!dir) return std::nullopt;
  return *dir / "capture-pos.json";
}

void save(App& app) {
  platform::Window* capture = app.shell.window(kCaptureLabel);
  auto path = file(app);
  if (!capture || !path) return;
  auto position = capture->outer_position();
  if (!position.ok()) return;

  std::error_code ignored;
  std::filesystem::create_directories(path->parent_path(), ignored);
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << R"({"x":)" << position.value->x << R"(,"y":)" << position.value->y << '}';
}

void restore(App& app) {
  platform::Window* capture = app.shell.window(kCaptureLabel);
  auto path = file(app);
  if (!capture || !path) return;
  auto position = read_position(*path);
  if (!position) return;
  auto monitors = app.shell.monitors();
  if (!monitors.ok() || !on_a_monitor(*position, *monitors.value)) return;
  capture->set_position(*position);
}

}  // namespace qlet::capture_pos
