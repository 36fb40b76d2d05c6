#include "platform/gtk/keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef Status  // Xlib's macro would rewrite platform::Status

namespace qlet::gtk {

// Key code names to the keysym their key produces without modifiers.
std::optional<KeySym> keysym_for(const std::string& code) {
  auto numbered = [&](const char* prefix, int lo, int hi) -> std::optional<int> {
    const std::string p(prefix);
    if (code.size() <= p.size() || code.compare(0, p.size(), p) != 0) return std::nullopt;
    const std::string rest = code.substr(p.size());
    if (rest.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int n = std::stoi(rest);
    if (n < lo || n > hi) return std::nullopt;
    return n;
  };
  if (code.size() == 4 && code.compare(0, 3, "Key") == 0 && code[3] >= 'A' && code[3] <= 'Z') {
    return XK_a + (code[3] - 'A');
  }
  if (auto n = numbered("Digit", 0, 9)) return XK_0 + *n;
  if (auto n = numbered("Numpad", 0, 9)) return XK_KP_0 + *n;
  if (auto n = numbered("F", 1, 24)) return XK_F1 + (*n - 1);
  static const std::pair<const char*, KeySym> kKeys[] = {
      {"Space", XK_space},
      {"Enter", XK_Return},
      {"Tab", XK_Tab},
      {"Escape", XK_Escape},
      {"Backspace", XK_BackSpace},
      {"Delete", XK_Delete},
      {"Insert", XK_Insert},
      {"Home", XK_Home},
      {"End", XK_End},
      {"PageUp", XK_Page_Up},
      {"PageDown", XK_Page_Down},
      {"ArrowUp", XK_Up},
      {"ArrowDown", XK_Down},
      {"ArrowLeft", XK_Left},
      {"ArrowRight", XK_Right},
      {"Minus", XK_minus},
      {"Equal", XK_equal},
      {"BracketLeft", XK_bracketleft},
      {"BracketRight", XK_bracketright},
      {"Backslash", XK_backslash},
      {"Semicolon", XK_semicolon},
      {"Quote", XK_apostrophe},
      {"Backquote", XK_grave},
      {"Comma", XK_comma},
      {"Period", XK_period},
      {"Slash", XK_slash},
      {"PrintScreen", XK_Print},
      {"ScrollLock", XK_Scroll_Lock},
      {"Pause", XK_Pause},
      {"ContextMenu", XK_Menu},
      {"NumpadAdd", XK_KP_Add},
      {"NumpadSubtract", XK_KP_Subtract},
      {"NumpadMultiply", XK_KP_Multiply},
      {"NumpadDivide", XK_KP_Divide},
      {"NumpadDecimal", XK_KP_Decimal},
      {"NumpadEnter", XK_KP_Enter},
      {"NumpadEqual", XK_KP_Equal},
      {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
      {"AudioVolumeDown", XF86XK_AudioLowerVolume},
      {"AudioVolumeMute", XF86XK_AudioMute},
      {"MediaPlayPause", XF86XK_AudioPlay},
      {"MediaStop", XF86XK_AudioStop},
      {"MediaTrackNext", XF86XK_AudioNext},
      {"MediaTrackPrevious", XF86XK_AudioPrev},
  };
  for (const auto& [name, sym] : kKeys) {
    if (code == name) return sym;
  }
  return std::nullopt;
}

std::optional<std::string> portal_trigger(const platform::Shortcut& shortcut) {
  auto sym = keysym_for(shortcut.code);
  if (!sym) return std::nullopt;
  const char* name = XKeysymToString(*sym);
  if (!name) return std::nullopt;
  std::string trigger;
  if (shortcut.modifiers & platform::kModCtrl) trigger += "CTRL+";
  if (shortcut.modifiers & platform::kModAlt) trigger += "ALT+";
  if (shortcut.modifiers & platform::kModShift) trigger += "SHIFT+";
  if (shortcut.modifiers & platform::kModSuper) trigger += "LOGO+";
  return trigger + name;
}

}  // namespace qlet::gtk
