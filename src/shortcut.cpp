#include "shortcut.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include <mutex>
#include <nlohmann/json.hpp>

#include "bridge.h"
#include "capture.h"
#include "log.h"
#include "protocol.h"

namespace qlet {

namespace {

using platform::Shortcut;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<uint32_t> modifier(std::string_view token) {
  static const std::pair<const char*, uint32_t> kModifiers[] = {
      {"cmd", platform::kModSuper},
      {"command", platform::kModSuper},
      {"super", platform::kModSuper},
      {"ctrl", platform::kModCtrl},
      {"control", platform::kModCtrl},
      {"alt", platform::kModAlt},
      {"option", platform::kModAlt},
      {"shift", platform::kModShift},
      // The Command-or-Control forms are Control off macOS.
      {"cmdorctrl", platform::kModCtrl},
      {"cmdorcontrol", platform::kModCtrl},
      {"commandorctrl", platform::kModCtrl},
      {"commandorcontrol", platform::kModCtrl},
  };
  const std::string t = lower(token);
  for (const auto& [name, bit] : kModifiers) {
    if (t == name) return bit;
  }
  return std::nullopt;
}

// A character as the keyboard reports it, mapped to the key that produces it
// on a US layout (the shifted characters come with Shift in the text).
std::optional<std::string> character_code(char c) {
  if (std::isalpha(static_cast<unsigned char>(c))) {
    return std::string("Key") + static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (std::isdigit(static_cast<unsigned char>(c))) return std::string("Digit") + c;
  static const std::pair<const char*, const char*> kKeys[] = {
      {"-_", "Minus"},
      {"=+", "Equal"},
      {"[{", "BracketLeft"},
      {"]}", "BracketRight"},
      {"\\|", "Backslash"},
      {";:", "Semicolon"},
      {"'\"", "Quote"},
      {",<", "Comma"},
      {".>", "Period"},
      {"/?", "Slash"},
      {"`~", "Backquote"},
  };
  for (const auto& [chars, code] : kKeys) {
    if (c == chars[0] || c == chars[1]) return std::string(code);
  }
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  for (int d = 0; d < 10; ++d) {
    if (c == kShiftedDigits[d]) return std::string("Digit") + static_cast<char>('0' + d);
  }
  return std::nullopt;
}

// Key names: the code names and the browser's key names for the same keys,
// plus a few common spellings.
std::optional<std::string> named_code(std::string_view token) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"space", "Space"},
      {"enter", "Enter"},
      {"return", "Enter"},
      {"tab", "Tab"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"backspace", "Backspace"},
      {"delete", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "PageUp"},
      {"pagedown", "PageDown"},
      {"arrowup", "ArrowUp"},
      {"arrowdown", "ArrowDown"},
      {"arrowleft", "ArrowLeft"},
      {"arrowright", "ArrowRight"},
      {"up", "ArrowUp"},
      {"down", "ArrowDown"},
      {"left", "ArrowLeft"},
      {"right", "ArrowRight"},
      {"minus", "Minus"},
      {"equal", "Equal"},
      {"plus", "Equal"},
      {"bracketleft", "BracketLeft"},
      {"bracketright", "BracketRight"},
      {"backslash", "Backslash"},
      {"semicolon", "Semicolon"},
      {"quote", "Quote"},
      {"backquote", "Backquote"},
      {"comma", "Comma"},
      {"period", "Period"},
      {"slash", "Slash"},
      {"printscreen", "PrintScreen"},
      {"scrolllock", "ScrollLock"},
      {"pause", "Pause"},
      {"contextmenu", "ContextMenu"},
      {"numpadadd", "NumpadAdd"},
      {"numpadsubtract", "NumpadSubtract"},
      {"numpadmultiply", "NumpadMultiply"},
      {"numpaddivide", "NumpadDivide"},
      {"numpaddecimal", "NumpadDecimal"},
      {"numpadenter", "NumpadEnter"},
      {"numpadequal", "NumpadEqual"},
      {"audiovolumeup", "AudioVolumeUp"},
      {"audiovolumedown", "AudioVolumeDown"},
      {"audiovolumemute", "AudioVolumeMute"},
      {"mediaplaypause", "MediaPlayPause"},
      {"mediastop", "MediaStop"},
      {"mediatracknext", "MediaTrackNext"},
      {"mediatrackprevious", "MediaTrackPrevious"},
      // Key names the browser reports for some of the keys above.
      {"volumeup", "AudioVolumeUp"},
      {"volumedown", "AudioVolumeDown"},
      {"volumemute", "AudioVolumeMute"},
      {"mediaplay", "MediaPlayPause"},
      {"mediapause", "MediaPlayPause"},
      {"medianexttrack", "MediaTrackNext"},
      {"mediaprevioustrack", "MediaTrackPrevious"},
      {"mediaskipforward", "MediaTrackNext"},
      {"mediaskipbackward", "MediaTrackPrevious"},
  };
  const std::string t = lower(token);
  for (const auto& [name, code] : kNames) {
    if (t == name) return std::string(code);
  }
  auto numbered = [&](std::string_view prefix, int lo, int hi) -> std::optional<int> {
    if (t.size() <= prefix.size() || t.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = t.substr(prefix.size());
    const bool plain_number = digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos &&
                              !(digits.size() == 2 && digits[0] == '0');
    if (!plain_number) return std::nullopt;
    const int n = std::stoi(digits);
    if (n < lo || n > hi) return std::nullopt;
    return n;
  };
  if (t.size() == 4 && t.compare(0, 3, "key") == 0 && std::isalpha(static_cast<unsigned char>(t[3]))) {
    return character_code(t[3]);
  }
  if (auto n = numbered("digit", 0, 9)) return "Digit" + std::to_string(*n);
  if (auto n = numbered("numpad", 0, 9)) return "Numpad" + std::to_string(*n);
  if (auto n = numbered("f", 1, 24)) return "F" + std::to_string(*n);
  return std::nullopt;
}

std::optional<std::string> key_code(std::string_view token) {
  if (token.size() == 1) return character_code(token[0]);
  return named_code(token);
}

}  // namespace

std::optional<Shortcut> parse_shortcut(std::string_view text) {
  // The key is the last token; a trailing "++" (or a lone "+") names the
  // "+" key itself rather than an empty token.
  std::string_view key = text;
  std::string_view mods;
  bool has_modifiers = false;
  if (text.size() >= 2 && text.ends_with("++")) {
    key = text.substr(text.size() - 1);
    mods = text.substr(0, text.size() - 2);
    has_modifiers = true;
  } else if (auto plus = text.rfind('+'); plus != std::string_view::npos && text != "+") {
    key = text.substr(plus + 1);
    mods = text.substr(0, plus);
    has_modifiers = true;
  }
  // A modifier in the key's place ("Cmd+Shift") names no key either.
  Shortcut shortcut;
  auto code = key_code(key);
  if (!code) return std::nullopt;
  shortcut.code = std::move(*code);

  if (has_modifiers) {
    for (size_t start = 0;;) {
      const size_t end = std::min(mods.find('+', start), mods.size());
      auto bit = modifier(mods.substr(start, end - start));
      if (!bit) return std::nullopt;
      shortcut.modifiers |= *bit;
      if (end == mods.size()) break;
      start = end + 1;
    }
  }
  return shortcut;
}

namespace {

// The last combination that registered: a refused one leaves it in force.
// Each registration and pause starts a new generation; the desktop's answer
// to an older one (the portal answers later) no longer counts.
struct InForce {
  std::mutex mutex;
  std::optional<std::pair<std::string, Shortcut>> shortcut;
  uint64_t generation = 0;
};

InForce& IN_FORCE() {
  static InForce in_force;
  return in_force;
}

using Answer = std::function<void(const platform::ShortcutBinding&)>;

// Registers `shortcut` and calls `done` with the outcome, now or when the
// desktop answers; answers `true` when that is later.
bool grab(App& app, const Shortcut& shortcut, Answer done) {
  auto now = app.shell.shortcuts().register_shortcut(
      shortcut,
      [&app](platform::KeyState state) {
        if (state == platform::KeyState::Pressed) toggle_capture(app);
      },
      done);
  if (!now) return true;
  done(*now);
  return false;
}

const char* refusal_reason(const std::string& error) {
  if (error.starts_with(platform::kShortcutTaken)) return "taken";
  if (error.starts_with(platform::kShortcutNoKey)) return "no-key";
  if (error.starts_with(platform::kShortcutDeclined)) return "declined";
  return "other";
}

const char* service_name(platform::ShortcutService service) {
  switch (service) {
    case platform::ShortcutService::Portal:
      return "portal";
    case platform::ShortcutService::XWayland:
      return "xwayland";
    case platform::ShortcutService::X11:
      break;
  }
  return "x11";
}

bool current(uint64_t generation) {
  std::lock_guard lock(IN_FORCE().mutex);
  return IN_FORCE().generation == generation;
}

void emit_status(App& app, nlohmann::json answer) {
  answer["service"] = service_name(app.shell.shortcuts().service());
  app.bridge.emit(protocol::event::kHotkeyStatus, answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json status_of(const std::string& text) {
  return {{"text", text}, {"ok", false}, {"reason", ""}, {"active", nullptr}, {"pending", false}, {"trigger", ""}};
}

void log_trigger(const platform::ShortcutBinding& binding) {
  if (!binding.trigger.empty()) app_log("[hotkey] the desktop shows it as '" + binding.trigger + "'");
}

// The outcome of the registration of generation `generation`.
void settle(App& app, uint64_t generation, const std::string& text, const Shortcut& shortcut,
            const platform::ShortcutBinding& binding) {
  if (!current(generation)) return;
  nlohmann::json answer = status_of(text);
  if (binding.status.ok()) {
    app_log("[hotkey] '" + text + "' registered");
    log_trigger(binding);
    {
      std::lock_guard lock(IN_FORCE().mutex);
      IN_FORCE().shortcut = std::make_pair(text, shortcut);
    }
    answer["ok"] = true;
    answer["active"] = text;
    answer["trigger"] = binding.trigger;
    return emit_status(app, answer);
  }
  app_log("[hotkey] '" + text + "' register FAILED: " + binding.status.error);
  answer["reason"] = refusal_reason(binding.status.error);
  std::optional<std::pair<std::string, Shortcut>> previous;
  {
    std::lock_guard lock(IN_FORCE().mutex);
    previous = IN_FORCE().shortcut;
  }
  if (!previous) return emit_status(app, answer);
  // The previous working combination stays the user's way in.
  grab(app, previous->second, [&app, generation, answer, previous](const platform::ShortcutBinding& kept) mutable {
    if (!current(generation)) return;
    if (kept.status.ok()) {
      app_log("[hotkey] '" + previous->first + "' kept");
      log_trigger(kept);
      answer["active"] = previous->first;
      answer["trigger"] = kept.trigger;
    }
    emit_status(app, answer);
  });
}

}  // namespace

void log_shortcut_service(App& app) {
  platform::GlobalShortcuts& shortcuts = app.shell.shortcuts();
  switch (shortcuts.service()) {
    case platform::ShortcutService::Portal:
      app_log("[hotkey] Wayland session: the shortcut goes through the desktop's GlobalShortcuts portal");
      break;
    case platform::ShortcutService::XWayland:
      app_log("[hotkey] Wayland session: " + shortcuts.service_note() +
              "; the X11 key grab through XWayland sees keys only while an X11 window has the keyboard");
      break;
    case platform::ShortcutService::X11:
      app_log("[hotkey] X11 session: the shortcut is an X11 key grab");
      break;
  }
}

void register_shortcut(App& app, const std::string& text) {
  platform::GlobalShortcuts& shortcuts = app.shell.shortcuts();
  shortcuts.unregister_all();

  std::optional<Shortcut> shortcut = parse_shortcut(text);
  if (!shortcut) shortcut = parse_shortcut(kDefaultShortcut);

  uint64_t generation = 0;
  {
    std::lock_guard lock(IN_FORCE().mutex);
    generation = ++IN_FORCE().generation;
  }
  const Shortcut combination = *shortcut;
  const bool later = grab(app, combination, [&app, generation, text, combination](const platform::ShortcutBinding& b) {
    settle(app, generation, text, combination, b);
  });
  if (later && current(generation)) {
    app_log("[hotkey] '" + text + "' waiting for the desktop to confirm");
    nlohmann::json answer = status_of(text);
    answer["pending"] = true;
    emit_status(app, answer);
  }
}

void pause_shortcut(App& app) {
  {
    std::lock_guard lock(IN_FORCE().mutex);
    ++IN_FORCE().generation;
  }
  app.shell.shortcuts().unregister_all();
  app_log("[hotkey] paused while a new combination is recorded");
}

}  // namespace qlet
