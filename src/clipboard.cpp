#include "clipboard.h"

#include <nlohmann/json.hpp>

#include "log.h"
#include "utf8.h"

namespace qlet {

namespace {

// Without a mark, UTF-16 shows itself by the NUL halves of its ASCII
// characters; markup is mostly ASCII, and UTF-8 markup holds no NULs.
std::optional<bool> sniff_utf16_little_endian(const std::string& bytes) {
  size_t even = 0, odd = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') ++(i % 2 ? odd : even);
  }
  if (even + odd == 0) return std::nullopt;
  return odd >= even;
}

std::string strip_trailing_nuls(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> decode_html_flavour(const std::string& bytes) {
  std::string text;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = bytes.substr(3);
  } else if (bytes.starts_with("\xFF\xFE")) {
    text = utf16_to_utf8(std::string_view(bytes).substr(2), true);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = utf16_to_utf8(std::string_view(bytes).substr(2), false);
  } else if (auto little = sniff_utf16_little_endian(strip_trailing_nuls(bytes)); little && bytes.size() > 1) {
    text = utf16_to_utf8(bytes, *little);
  } else {
    text = bytes;
  }
  text = strip_trailing_nuls(std::move(text));
  if (text.empty()) return std::nullopt;
  return text;
}

std::string clipboard_json(const ClipboardHtml& contents) {
  nlohmann::ordered_json out;
  out["html"] = contents.html ? nlohmann::ordered_json(*contents.html) : nlohmann::ordered_json(nullptr);
  out["text"] = contents.text;
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

platform::Result<ClipboardHtml> read_clipboard_html(App& app) {
  auto flavours = app.shell.clipboard().read(kClipboardAnswerLimit);
  if (!flavours.ok()) return platform::Result<ClipboardHtml>::failure("clipboard: " + flavours.error);
  if (flavours.value->html_late) {
    app_log("[clipboard] the owner did not answer for html within " + std::to_string(kClipboardAnswerLimit.count()) +
            " ms: the text alone is pasted");
  }
  ClipboardHtml out;
  out.text = flavours.value->text.value_or("");
  if (flavours.value->html) out.html = decode_html_flavour(*flavours.value->html);
  app_log("[clipboard] read: html=" + std::to_string(out.html ? out.html->size() : 0) +
          "B text=" + std::to_string(out.text.size()) + "B");
  return platform::Result<ClipboardHtml>::success(std::move(out));
}

}  // namespace qlet
