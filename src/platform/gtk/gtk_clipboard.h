// The clipboard through GTK: the text/html and text targets, and the news of
// each new owner (XFixes, through GtkClipboard's owner-change).
#pragma once

#include <functional>

#include "platform/shell.h"

namespace qlet::gtk {

class GtkClipboardReader : public platform::Clipboard {
 public:
  ~GtkClipboardReader() override;
  platform::Result<platform::ClipboardFlavours> read(std::chrono::milliseconds per_flavour) override;
  platform::Result<std::optional<std::string>> read_text(std::chrono::milliseconds limit) override;
  platform::Status watch(std::function<void(bool ours)> changed) override;

 private:
  std::function<void(bool)> changed_;
  void* watched_ = nullptr;  // the GtkClipboard the handler is connected to
  unsigned long handler_ = 0;
};

}  // namespace qlet::gtk
