// Capture from the clipboard: each new copy of another program passes the
// sensitive filter and then, as the account's switch says, is captured at
// once, offered in the tray for one click, or left alone. Nothing is read
// while a listed program is in front, and the filter's catches leave no trace.
#pragma once

#include <optional>
#include <string>

#include "app.h"

namespace qlet {

class ClipboardCapture {
 public:
  explicit ClipboardCapture(App& app) : app_(app) {}
  // Starts hearing of copies (setup, main thread).
  void start();
  // Something new was copied; `ours` when this program copied it (main thread).
  void copied(bool ours);
  // The user chose the tray's offer (main thread).
  void take_offer();
  // The switches changed: an offer the new ones do not allow goes away (main thread).
  void settings_changed();

 private:
  struct Copy {
    std::string text;
    std::string source;  // the program it came from; empty when unknown
  };
  void capture(const Copy& copy);
  void withdraw_offer();

  App& app_;
  std::optional<Copy> offered_;
  // The last text captured or offered: copying it again adds nothing.
  std::string last_;
};

// The tray item of an offer: "收下刚复制的：" and the text's first characters.
std::string offer_label(const std::string& text);

}  // namespace qlet
