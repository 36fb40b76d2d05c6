// The read_clipboard_html command.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app.h"

namespace qlet {

struct ClipboardHtml {
  std::optional<std::string> html;  // null when absent, unreadable or empty
  std::string text;
};

// How long the paste waits for each flavour. A live owner answers within a
// few X round trips, milliseconds even for a browser's large page; the user
// is waiting on the paste key meanwhile, and past a second it reads as a hang.
inline constexpr std::chrono::milliseconds kClipboardAnswerLimit{1000};

// Fails, with a text that begins "clipboard: ", when the clipboard cannot be
// reached or its owner does not answer for the text in time. Html that does
// not come in time is left out (null).
platform::Result<ClipboardHtml> read_clipboard_html(App& app);

// {"html":...,"text":...}
std::string clipboard_json(const ClipboardHtml& contents);

// The HTML flavour as UTF-8: UTF-16 (with or without a byte-order mark, as
// Firefox offers it on X11) and a UTF-8 mark are decoded; trailing NULs and
// invalid sequences do not survive. Empty gives nullopt.
std::optional<std::string> decode_html_flavour(const std::string& bytes);

}  // namespace qlet
