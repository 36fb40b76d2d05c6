#include "capture_settings.h"

#include <mutex>
#include <nlohmann/json.hpp>

namespace qlet {

namespace {

std::mutex settings_mutex;
CaptureSettings current_settings;

std::string program_key(std::string name) {
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // "1password" keeps its digit: only digits after a letter are a version.
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  if (end > 0 && end < name.size()) name.resize(end);
  return name;
}

}  // namespace

const char* clipboard_mode_name(ClipboardMode mode) {
  switch (mode) {
    case ClipboardMode::All: return "all";
    case ClipboardMode::Confirm: return "confirm";
    case ClipboardMode::Off: return "off";
  }
  return "off";
}

std::optional<CaptureSettings> parse_capture_settings(const std::string& payload_json) {
  auto value = nlohmann::json::parse(payload_json, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object() || !value["clipboard"].is_string() || !value["blocklist"].is_array()) return std::nullopt;
  CaptureSettings settings;
  const std::string mode = value["clipboard"];
  if (mode == "all") settings.clipboard = ClipboardMode::All;
  else if (mode == "confirm") settings.clipboard = ClipboardMode::Confirm;
  else if (mode == "off") settings.clipboard = ClipboardMode::Off;
  else return std::nullopt;
  for (const auto& name : value["blocklist"]) {
    if (!name.is_string()) return std::nullopt;
    if (!program_key(name.get<std::string>()).empty()) settings.blocklist.push_back(name.get<std::string>());
  }
  return settings;
}

CaptureSettings capture_settings() {
  std::lock_guard lock(settings_mutex);
  return current_settings;
}

void set_capture_settings(CaptureSettings settings) {
  std::lock_guard lock(settings_mutex);
  current_settings = std::move(settings);
}

bool on_blocklist(const platform::RunningApp& app, const std::vector<std::string>& blocklist) {
  for (const auto& listed : blocklist) {
    const std::string key = program_key(listed);
    if (key.empty()) continue;
    for (const auto& program : app.programs) {
      if (program_key(program) == key) return true;
    }
  }
  return false;
}

std::optional<std::string> listed_program(const std::optional<platform::RunningApp>& front, int32_t own_pid,
                                          const std::vector<std::string>& blocklist) {
  if (!front || front->pid == own_pid || !on_blocklist(*front, blocklist)) return std::nullopt;
  if (!front->name.empty()) return front->name;
  return front->programs.empty() ? "pid " + std::to_string(front->pid) : front->programs.front();
}

std::optional<std::string> blocked_frontmost(platform::Workspace& workspace) {
  const auto blocklist = capture_settings().blocklist;
  if (blocklist.empty()) return std::nullopt;
  return listed_program(workspace.frontmost_application(), workspace.own_pid(), blocklist);
}

}  // namespace qlet
