// Start at login: the desktop session's autostart entry for this program.
//
// The package installs an entry for every user in the system's autostart
// folder; the user's own folder overrides it by file name. Turning the
// setting off over a system entry writes a user entry with Hidden=true;
// turning it on again removes that override. Without a system entry (a
// build tree) the user's entry is the whole story: written to turn it on,
// removed to turn it off. What the page is told is always read back from the
// files, as the session will read them at the next login.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace qlet::autostart {

inline constexpr char kEntryName[] = "com.quillet.app.desktop";
// The program's flag for a start at login: no window, only the tray and the shortcut.
inline constexpr char kBackgroundFlag[] = "--background";

struct State {
  bool enabled = false;  // the session starts the program at login
  bool system = false;   // an entry for every user is installed (whether or not the user's overrides it)
  bool operator==(const State&) const = default;
};

platform::Result<State> read(platform::Shell& shell);
// Writes or removes the user's entry so that the session starts the program
// at login or not; answers the state read back afterwards.
platform::Result<State> set(platform::Shell& shell, bool enabled);

// The Exec value of an entry that starts `program` in the background, quoted
// and escaped as desktop entries require; none for a path no entry can hold
// (control characters, not UTF-8).
std::optional<std::string> exec_value(const std::filesystem::path& program);

// The page's commands, answered as JSON {"enabled", "system"}:
//   read_autostart {}
//   set_autostart {"enabled": true|false}
// nullopt for any other command name.
std::optional<platform::Result<std::string>> command(platform::Shell& shell, const std::string& name,
                                                     const std::string& args_json);

}  // namespace qlet::autostart
