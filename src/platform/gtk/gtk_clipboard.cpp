#include "platform/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include "platform/gtk/main_thread.h"

namespace qlet::gtk {

using Flavours = platform::ClipboardFlavours;
using R = platform::Result<Flavours>;

R GtkClipboardReader::read() {
  return ask_main([] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return R::failure("no display");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return R::failure("no clipboard on this display");

    Flavours flavours;
    if (gchar* text = gtk_clipboard_wait_for_text(clipboard)) {
      flavours.text = text;
      g_free(text);
    }
    // Raw bytes: the owner picks the encoding of text/html (UTF-16 from Firefox).
    if (GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/html"))) {
      gint length = 0;
      const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
      if (bytes && length > 0) flavours.html = std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
      gtk_selection_data_free(data);
    }
    return R::success(std::move(flavours));
  });
}

}  // namespace qlet::gtk
