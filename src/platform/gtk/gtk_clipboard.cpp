#include "platform/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include "platform/gtk/main_thread.h"

namespace qlet::gtk {

using Flavours = platform::ClipboardFlavours;
using R = platform::Result<Flavours>;

namespace {

// A new owner that is a window of this process (WebKit's copies go through
// it too); a foreign owner arrives wrapped as a foreign window.
bool owned_here(GdkWindow* owner) { return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN; }

void on_owner_change(GtkClipboard*, GdkEventOwnerChange* event, gpointer data) {
  // A closed or destroyed owner copies nothing new.
  if (event->reason != GDK_OWNER_CHANGE_NEW_OWNER) return;
  auto* changed = static_cast<std::function<void(bool)>*>(data);
  // Out of the event's dispatch: reading the new contents waits on a loop of its own.
  post_to_main([changed, ours = owned_here(event->owner)] {
    if (*changed) (*changed)(ours);
  });
}

// The display's CLIPBOARD selection.
platform::Result<GtkClipboard*> general_clipboard() {
  using C = platform::Result<GtkClipboard*>;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return C::failure("no display");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return C::failure("no clipboard on this display");
  return C::success(clipboard);
}

std::optional<std::string> wait_for_text(GtkClipboard* clipboard) {
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text) return std::nullopt;
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

GtkClipboardReader::~GtkClipboardReader() {
  if (watched_ && handler_) g_signal_handler_disconnect(watched_, handler_);
}

platform::Status GtkClipboardReader::watch(std::function<void(bool ours)> changed) {
  return ask_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return platform::Status::failure("no display");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return platform::Status::failure("no clipboard on this display");
    if (!gdk_display_supports_selection_notification(display)) {
      return platform::Status::failure("the display does not report new clipboard owners");
    }
    changed_ = std::move(changed);
    if (!handler_) {
      watched_ = clipboard;
      handler_ = g_signal_connect(clipboard, "owner-change", G_CALLBACK(on_owner_change), &changed_);
    }
    return platform::Status::success();
  });
}

R GtkClipboardReader::read() {
  return ask_main([] {
    auto clipboard = general_clipboard();
    if (!clipboard.ok()) return R::failure(clipboard.error);
    Flavours flavours;
    flavours.text = wait_for_text(*clipboard.value);
    // Raw bytes: the owner picks the encoding of text/html (UTF-16 from Firefox).
    if (GtkSelectionData* data = gtk_clipboard_wait_for_contents(*clipboard.value, gdk_atom_intern_static_string("text/html"))) {
      gint length = 0;
      const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
      if (bytes && length > 0) flavours.html = std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
      gtk_selection_data_free(data);
    }
    return R::success(std::move(flavours));
  });
}

platform::Result<std::optional<std::string>> GtkClipboardReader::read_text() {
  using Text = platform::Result<std::optional<std::string>>;
  return ask_main([] {
    auto clipboard = general_clipboard();
    if (!clipboard.ok()) return Text::failure(clipboard.error);
    return Text::success(wait_for_text(*clipboard.value));
  });
}

}  // namespace qlet::gtk
