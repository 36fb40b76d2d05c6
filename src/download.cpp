#include "download.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "bridge.h"
#include "log.h"
#include "protocol.h"

namespace qlet {

std::string safe_file_name(const std::string& suggested) {
  std::string name = suggested;
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  std::string clean;
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7f) clean += static_cast<char>(c);
  const auto first = clean.find_first_not_of(". ");
  clean = first == std::string::npos ? "" : clean.substr(first);
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean.empty() ? "quillet-export" : clean;
}

std::filesystem::path unique_path(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::path candidate = dir / name;
  if (!std::filesystem::exists(candidate, ec)) return candidate;
  const std::filesystem::path plain(name);
  const std::string stem = plain.stem().string(), ext = plain.extension().string();
  for (int n = 1;; ++n) {
    candidate = dir / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!std::filesystem::exists(candidate, ec)) return candidate;
  }
}

std::optional<std::filesystem::path> download_destination(App& app, const std::string& label,
                                                         const std::string& suggested) {
  auto dir = app.shell.download_dir();
  if (!dir) {
    app_log("[download] no download folder; '" + safe_file_name(suggested) + "' from " + label + " refused");
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) {
    app_log("[download] cannot create " + dir->string() + ": " + ec.message());
    return std::nullopt;
  }
  return unique_path(*dir, safe_file_name(suggested));
}

void download_finished(App& app, const std::string& label, const platform::DownloadOutcome& outcome) {
  nlohmann::json payload;
  if (outcome.error.empty()) {
    app_log("[download] " + label + " saved " + outcome.path.string());
    payload["name"] = outcome.path.filename().string();
  } else {
    app_log("[download] " + label + " failed: " + outcome.error);
    payload["error"] = "保存失败：" + outcome.error;
  }
  app.bridge.emit(protocol::event::kDownloadSaved,
                  payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace qlet
