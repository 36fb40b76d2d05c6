#include "clipboard.h"

#include <nlohmann/json.hpp>

#include "log.h"

namespace qlet {

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

std::string utf16_to_utf8(const std::string& bytes, size_t start, bool little_endian) {
  auto unit = [&](size_t i) -> char16_t {
    auto lo = static_cast<unsigned char>(bytes[i + (little_endian ? 0 : 1)]);
    auto hi = static_cast<unsigned char>(bytes[i + (little_endian ? 1 : 0)]);
    return static_cast<char16_t>(hi << 8 | lo);
  };
  std::string out;
  size_t end = bytes.size() - (bytes.size() - start) % 2;
  for (size_t i = start; i < end; i += 2) {
    char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 2 < end) {
      char16_t next = unit(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
  }
  return out;
}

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
    text = utf16_to_utf8(bytes, 2, true);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = utf16_to_utf8(bytes, 2, false);
  } else if (auto little = sniff_utf16_little_endian(strip_trailing_nuls(bytes)); little && bytes.size() > 1) {
    text = utf16_to_utf8(bytes, 0, *little);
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
  auto flavours = app.shell.clipboard().read();
  if (!flavours.ok()) return platform::Result<ClipboardHtml>::failure("clipboard: " + flavours.error);
  ClipboardHtml out;
  out.text = flavours.value->text.value_or("");
  if (flavours.value->html) out.html = decode_html_flavour(*flavours.value->html);
  app_log("[clipboard] read: html=" + std::to_string(out.html ? out.html->size() : 0) +
          "B text=" + std::to_string(out.text.size()) + "B");
  return platform::Result<ClipboardHtml>::success(std::move(out));
}

}  // namespace qlet
