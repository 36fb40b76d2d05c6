#include "autostart.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "log.h"
#include "protocol.h"
#include "utf8.h"

namespace qlet::autostart {

namespace fs = std::filesystem;
using platform::Result;

namespace {

// What a session makes of one entry file: whether it starts something.
struct Entry {
  bool starts = false;
};

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Only the keys that decide a start: an entry without Exec starts nothing,
// Hidden=true deletes it, and GNOME's own switch turns it off.
Result<Entry> read_entry(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<Entry>::failure("cannot read " + path.string());
  bool in_main_group = false;
  bool has_exec = false;
  bool hidden = false;
  bool switched_off = false;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_main_group || equals == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (key == "Exec") has_exec = !value.empty();
    if (key == "Hidden") hidden = value == "true";
    if (key == "X-GNOME-Autostart-enabled") switched_off = value == "false";
  }
  if (in.bad()) return Result<Entry>::failure("cannot read " + path.string());
  return Result<Entry>::success({has_exec && !hidden && !switched_off});
}

bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The system entry the session would use without the user's: the first of
// the system folders that has one.
std::optional<fs::path> system_entry(const platform::AutostartDirs& dirs) {
  for (const auto& dir : dirs.system) {
    if (file_exists(dir / kEntryName)) return dir / kEntryName;
  }
  return std::nullopt;
}

std::string entry_text(const std::string& exec, bool hidden) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Quillet\n"
      "Comment=Starts in the background with the tray icon and the capture shortcut\n"
      "Exec=" + exec + "\n"
      "Icon=com.quillet.app\n"
      "Terminal=false\n"
      "NoDisplay=true\n";
  // Hidden=true is the standard way to mask the system's entry; GNOME's own
  // switch says the same to sessions that read only that.
  text += hidden ? "Hidden=true\nX-GNOME-Autostart-enabled=false\n" : "X-GNOME-Autostart-enabled=true\n";
  return text;
}

platform::Status write_entry(const fs::path& dir, const std::string& text) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return platform::Status::failure("cannot create " + dir.string() + ": " + error.message());
  const fs::path partial = dir / (std::string(kEntryName) + ".partial");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      fs::remove(partial, error);
      return platform::Status::failure("cannot write " + partial.string());
    }
  }
  // Renamed into place, so a session never reads half an entry.
  fs::rename(partial, dir / kEntryName, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return platform::Status::failure("cannot write " + (dir / kEntryName).string() + ": " + error.message());
  }
  return platform::Status::success();
}

platform::Status remove_entry(const fs::path& path) {
  std::error_code error;
  fs::remove(path, error);
  if (error) return platform::Status::failure("cannot remove " + path.string() + ": " + error.message());
  return platform::Status::success();
}

}  // namespace

std::optional<std::string> exec_value(const fs::path& program) {
  const std::string path = program.string();
  if (path.empty() || !is_utf8(path)) return std::nullopt;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  }
  // A path with a character the Exec syntax reserves is one quoted
  // argument, with ", `, $ and \ escaped inside the quotes.
  static const std::string kReserved = " \t\"'\\><~|&;$*?#()`";
  std::string argument;
  if (path.find_first_of(kReserved) == std::string::npos) {
    argument = path;
  } else {
    argument = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
      argument += c;
    }
    argument += '"';
  }
  // Then the value's own escapes: a backslash is written twice, and % is a
  // field code unless doubled.
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value + " " + kBackgroundFlag;
}

Result<State> read(platform::Shell& shell) {
  const platform::AutostartDirs dirs = shell.autostart_dirs();
  State state;
  const auto system = system_entry(dirs);
  state.system = system.has_value();
  std::optional<fs::path> deciding = system;
  if (dirs.user && file_exists(*dirs.user / kEntryName)) deciding = *dirs.user / kEntryName;
  if (!deciding) return Result<State>::success(state);
  auto entry = read_entry(*deciding);
  if (!entry.ok()) return Result<State>::failure(entry.error);
  state.enabled = entry.value->starts;
  return Result<State>::success(state);
}

Result<State> set(platform::Shell& shell, bool enabled) {
  auto fail = [](const std::string& why) {
    app_log("[autostart] change FAILED: " + why);
    return Result<State>::failure(why);
  };
  const platform::AutostartDirs dirs = shell.autostart_dirs();
  if (!dirs.user) return fail("no home folder for the user's autostart entry");
  const fs::path user_entry = *dirs.user / kEntryName;

  bool system_starts = false;
  if (auto system = system_entry(dirs)) {
    auto entry = read_entry(*system);
    if (!entry.ok()) return fail(entry.error);
    system_starts = entry.value->starts;
  }

  platform::Status done;
  std::string what;
  if (enabled == system_starts) {
    // The system's entry says what is wanted: no override.
    if (file_exists(user_entry)) {
      done = remove_entry(user_entry);
      what = "removed " + user_entry.string();
    } else {
      what = "nothing to change";
    }
  } else {
    auto program = shell.program_file();
    if (!program) return fail("cannot tell where this program's file is");
    auto exec = exec_value(*program);
    if (!exec) return fail("no autostart entry can name " + program->string());
    done = write_entry(*dirs.user, entry_text(*exec, /*hidden=*/!enabled));
    what = "wrote " + user_entry.string() + (enabled ? "" : " (Hidden=true)");
  }
  if (!done.ok()) return fail(done.error);

  auto state = read(shell);
  if (!state.ok()) return fail(state.error);
  if (state.value->enabled != enabled) return fail("the session would still " + std::string(enabled ? "not start" : "start") + " the program at login");
  app_log(std::string("[autostart] ") + (enabled ? "on" : "off") + ": " + what);
  return state;
}

std::optional<Result<std::string>> command(platform::Shell& shell, const std::string& name,
                                           const std::string& args_json) {
  Result<State> state;
  if (name == protocol::command::kReadAutostart) {
    state = read(shell);
  } else if (name == protocol::command::kSetAutostart) {
    const auto args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    const auto enabled = args.is_object() ? args.find("enabled") : args.end();
    if (!args.is_object() || enabled == args.end() || !enabled->is_boolean()) {
      return Result<std::string>::failure(std::string(protocol::command::kSetAutostart) +
                                          " needs {\"enabled\": true or false}");
    }
    state = set(shell, enabled->get<bool>());
  } else {
    return std::nullopt;
  }
  if (!state.ok()) return Result<std::string>::failure(state.error);
  return Result<std::string>::success(
      nlohmann::json{{"enabled", state.value->enabled}, {"system", state.value->system}}.dump());
}

}  // namespace qlet::autostart
