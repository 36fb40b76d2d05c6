#include "clipboard_capture.h"

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "capture_settings.h"
#include "clipboard.h"
#include "log.h"
#include "protocol.h"
#include "sensitive_filter.h"
#include "utf8.h"

namespace qlet {

namespace {

constexpr size_t kOfferPreviewChars = 16;

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Whether byte `c` begins a UTF-8 character.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

std::string offer_label(const std::string& text) {
  std::string preview;
  size_t characters = 0;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = !preview.empty();
      continue;
    }
    if (starts_character(c)) {
      if (characters + (space ? 1 : 0) >= kOfferPreviewChars) return "收下刚复制的：" + preview + "…";
      if (space) {
        preview += ' ';
        ++characters;
        space = false;
      }
      ++characters;
    }
    preview += c;
  }
  return "收下刚复制的：" + preview;
}

void ClipboardCapture::start() {
  auto watching = app_.shell.clipboard().watch([this](bool ours) { copied(ours); });
  if (!watching.ok()) app_log("[clipboard] cannot watch the clipboard: " + watching.error);
}

void ClipboardCapture::copied(bool ours) {
  const CaptureSettings settings = capture_settings();
  if (ours || settings.clipboard == ClipboardMode::Off) return;
  auto& workspace = app_.shell.workspace();
  const auto front = workspace.frontmost_application();
  if (auto listed = listed_program(front, workspace.own_pid(), settings.blocklist)) {
    app_log("[blocklist] clipboard not read: " + *listed + " is frontmost");
    return;
  }
  // The text alone: a request for a second flavour can go unanswered, and
  // every later copy would wait behind it.
  auto text = app_.shell.clipboard().read_text(kClipboardAnswerLimit);
  if (!text.ok()) {
    app_log("[clipboard] copy not read: " + text.error);
    return;
  }
  if (!*text.value) return;
  Copy copy{repair_utf8(**text.value), ""};
  // Dropped before anything else sees it: no log line, no count, no copy kept.
  if (blank(copy.text) || looks_sensitive(copy.text)) return;
  if (copy.text == last_) return;
  if (front && front->pid != workspace.own_pid()) copy.source = front->name;
  last_ = copy.text;
  if (settings.clipboard == ClipboardMode::All) {
    capture(copy);
    return;
  }
  offered_ = std::move(copy);
  app_.shell.tray().set_offer(offer_label(offered_->text));
  app_log("[clipboard] copy offered in the tray");
}

void ClipboardCapture::take_offer() {
  if (!offered_) return;
  Copy copy = std::move(*offered_);
  withdraw_offer();
  capture(copy);
}

void ClipboardCapture::settings_changed() {
  if (offered_ && capture_settings().clipboard != ClipboardMode::Confirm) withdraw_offer();
}

void ClipboardCapture::withdraw_offer() {
  offered_.reset();
  app_.shell.tray().set_offer("");
}

void ClipboardCapture::capture(const Copy& copy) {
  nlohmann::ordered_json payload;
  payload["text"] = copy.text;
  payload["sourceApp"] = copy.source.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(copy.source);
  app_.bridge.emit(protocol::event::kClipboardCapture,
                   payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  app_log("[clipboard] captured a copy" + (copy.source.empty() ? std::string() : " from " + copy.source));
}

}  // namespace qlet
