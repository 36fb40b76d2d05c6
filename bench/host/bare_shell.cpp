// The anchor of the host benchmark: the least a two-window WebKitGTK program
// does. Two plain windows (1080 x 780 shown, 560 x 200 undecorated, kept
// above and hidden) with related web views, so one web process serves both,
// each loading an empty page. Super+Shift+Space shows and activates the
// second window with the key's own X time; the next press hides it.
//
// For each page it prints "loaded LABEL EPOCH_MS" (wall clock) when WebKit
// reports the page loaded.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kEmptyPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>empty</title></head><body></body></html>";

struct Shell {
  GtkWidget* main_window = nullptr;
  GtkWidget* second_window = nullptr;
  KeyCode space = 0;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer label) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("loaded %s %lld\n", static_cast<const char*>(label), static_cast<long long>(g_get_real_time() / 1000));
  std::fflush(stdout);
}

GtkWidget* window_with(WebKitWebView* view, const char* role, int width, int height) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_role(GTK_WINDOW(window), role);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), const_cast<char*>(role));
  webkit_web_view_load_html(view, kEmptyPage, "about:blank");
  return window;
}

// The modifier combinations a grab must cover so Caps Lock and Num Lock do
// not defeat it.
constexpr unsigned kLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kShortcut = Mod4Mask | ShiftMask;

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress || event->xkey.keycode != shell->space) return GDK_FILTER_CONTINUE;
  if ((event->xkey.state & kShortcut) != kShortcut) return GDK_FILTER_CONTINUE;
  GtkWindow* second = GTK_WINDOW(shell->second_window);
  if (gtk_widget_get_visible(shell->second_window)) {
    gtk_widget_hide(shell->second_window);
  } else {
    gtk_widget_show(shell->second_window);
    gtk_window_present_with_time(second, event->xkey.time);
  }
  return GDK_FILTER_REMOVE;
}

bool grab_shortcut(Shell& shell) {
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  Window root = DefaultRootWindow(x);
  shell.space = XKeysymToKeycode(x, XK_space);
  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : kLocks) XGrabKey(x, shell.space, kShortcut | locks, root, False, GrabModeAsync, GrabModeAsync);
  if (gdk_x11_display_error_trap_pop(display) != 0) return false;
  gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, &shell);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  Shell shell;
  auto* main_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  auto* second_view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(main_view));
  shell.main_window = window_with(main_view, "main", 1080, 780);
  shell.second_window = window_with(second_view, "capture", 560, 200);
  gtk_window_set_decorated(GTK_WINDOW(shell.second_window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(shell.second_window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(shell.second_window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(shell.second_window), TRUE);
  if (!grab_shortcut(shell)) std::fprintf(stderr, "bare-shell: Super+Shift+Space is taken\n");
  g_signal_connect(shell.second_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  g_signal_connect(shell.main_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(shell.main_window);
  gtk_main();
  return 0;
}
