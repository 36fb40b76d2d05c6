// The clipboard through GTK: the text/html and text targets.
#pragma once

#include "platform/shell.h"

namespace qlet::gtk {

class GtkClipboardReader : public platform::Clipboard {
 public:
  platform::Result<platform::ClipboardFlavours> read() override;
};

}  // namespace qlet::gtk
