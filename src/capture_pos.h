// Remembering where the user left the capture window.
#pragma once

#include <filesystem>
#include <optional>

#include "app.h"

namespace qlet::capture_pos {

std::optional<std::filesystem::path> file(App& app);
void save(App& app);
void restore(App& app);

}  // namespace qlet::capture_pos
