// Key code names ("KeyK", "Space", "F13") as X keysyms, and combinations in
// the trigger notation the desktop's global-shortcuts portal takes ("CTRL+SHIFT+space").
#pragma once

#include <X11/X.h>

#include <optional>
#include <string>

#include "platform/shell.h"

namespace qlet::gtk {

// The keysym the key of that code name produces without modifiers.
std::optional<KeySym> keysym_for(const std::string& code);

// The preferred trigger to offer the GlobalShortcuts portal; none for a key
// without a keysym.
std::optional<std::string> portal_trigger(const platform::Shortcut& shortcut);

}  // namespace qlet::gtk
