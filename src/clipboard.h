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

// Fails, with a text that begins "clipboard: ", only when the clipboard
// cannot be reached.
platform::Result<ClipboardHtml> read_clipboard_html(App& app);

// {"html":...,"text":...}
std::string clipboard_json(const ClipboardHtml& contents);

// The HTML flavour as UTF-8: UTF-16 (with or without a byte-order mark, as
// Firefox offers it on X11) and a UTF-8 mark are decoded; trailing NULs and
// invalid sequences do not survive. Empty gives nullopt.
std::optional<std::string> decode_html_flavour(const std::string& bytes);

}  // namespace qlet
