// The read_clipboard_html command.
#pragma once

#include <optional>
#include <string>

#include "app.h"

namespace qlet {

struct ClipboardHtml {
  std::optional<std::string> html;  // null when absent, unreadable or empty
  std::string text;
};

platform::Result<ClipboardHtml> read_clipboard_html(App& app);

}  // namespace qlet
