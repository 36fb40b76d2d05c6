#include "platform/gtk/web_window.h"

#include <gdk/gdkx.h>
#undef Status  // Xlib macro; shadows platform::Status

#include <utility>

#include "platform/gtk/main_thread.h"
#include "platform/gtk/user_time.h"

namespace qlet::gtk {

using platform::Result;
using platform::Status;

WebWindow::WebWindow(const platform::WindowSpec& spec, WebKitWebView* view, std::string page_uri,
                     std::function<void()> on_close)
    : label_(spec.label),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      view_(view),
      page_uri_(std::move(page_uri)),
      on_close_(std::move(on_close)),
      keys_(window_) {
  g_object_ref_sink(window_);
  GtkWindow* w = GTK_WINDOW(window_);
  gtk_window_set_title(w, spec.title.c_str());
  gtk_window_set_role(w, spec.label.c_str());
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(w, spec.decorations);
  gtk_window_set_keep_above(w, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(w, spec.skip_taskbar);
  gtk_window_set_skip_pager_hint(w, spec.skip_taskbar);
  gtk_window_set_default_size(w, spec.width, spec.height);
  // A fixed size is min = max for the window manager; GTK's own
  // non-resizable mode would size the window by the web view's request.
  GdkGeometry geometry{};
  int hints = 0;
  if (spec.min_size) {
    geometry.min_width = spec.min_size->first;
    geometry.min_height = spec.min_size->second;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (!spec.resizable) {
    geometry.min_width = geometry.max_width = spec.width;
    geometry.min_height = geometry.max_height = spec.height;
    hints |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(w, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button), this);
  if (spec.load_page_within) {
    load_deadline_ = g_timeout_add(static_cast<guint>(spec.load_page_within->count()), on_load_deadline, this);
  } else {
    load_page();
  }
}

WebWindow::~WebWindow() {
  if (load_deadline_) g_source_remove(load_deadline_);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebWindow*>(self)->on_close_();
  return TRUE;  // never destroyed
}

gboolean WebWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  if (event->button == GDK_BUTTON_PRIMARY) {
    if (event->type == GDK_BUTTON_PRESS) {
      self->press_ = Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                           event->time};
    } else if (event->type == GDK_BUTTON_RELEASE) {
      self->press_.reset();
    }
  }
  return FALSE;  // the page still gets the press
}

gboolean WebWindow::on_load_deadline(gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  self->load_deadline_ = 0;
  self->load_page();
  return G_SOURCE_REMOVE;
}

void WebWindow::load_page() {
  do_on_main(
      [this] {
        if (page_loading_) return Status::success();
        page_loading_ = true;
        if (load_deadline_) g_source_remove(std::exchange(load_deadline_, 0));
        webkit_web_view_load_uri(view_, page_uri_.c_str());
        return Status::success();
      },
      Status::success());
}

int WebWindow::scale() const { return gtk_widget_get_scale_factor(window_); }

std::optional<unsigned long> WebWindow::xid() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  return gdk_x11_window_get_xid(gdk);
}

Result<bool> WebWindow::is_visible() {
  return ask_main([this] { return Result<bool>::success(gtk_widget_get_visible(window_)); });
}

Status WebWindow::show() {
  return do_on_main([this] { gtk_widget_show(window_); return Status::success(); }, Status::success());
}

Status WebWindow::hide() {
  return do_on_main([this] { gtk_widget_hide(window_); return Status::success(); }, Status::success());
}

Status WebWindow::unminimize() {
  return do_on_main([this] { gtk_window_deiconify(gtk_window()); return Status::success(); }, Status::success());
}

Status WebWindow::focus() {
  return do_on_main(
      [this] {
        gtk_window_present_with_time(gtk_window(), activation_time(gtk_widget_get_window(window_)));
        return Status::success();
      },
      Status::success());
}

Status WebWindow::set_visible_on_all_workspaces(bool on) {
  return do_on_main(
      [this, on] {
        if (on) gtk_window_stick(gtk_window());
        else gtk_window_unstick(gtk_window());
        return Status::success();
      },
      Status::success());
}

Result<platform::Position> WebWindow::outer_position() {
  return ask_main([this] {
    gint x = 0, y = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    return Result<platform::Position>::success({x * scale(), y * scale()});
  });
}

Status WebWindow::set_position(platform::Position p) {
  return do_on_main(
      [this, p] {
        gtk_window_move(gtk_window(), p.x / scale(), p.y / scale());
        return Status::success();
      },
      Status::success());
}

Status WebWindow::start_drag() {
  return ask_main([this] {
    if (!press_) return Status::failure("no pointer press in progress");
    gtk_window_begin_move_drag(gtk_window(), static_cast<gint>(press_->button), press_->x_root, press_->y_root,
                               press_->time);
    press_.reset();
    return Status::success();
  });
}

Status WebWindow::hold_keys() {
  return ask_main([this] { return keys_.hold(); });
}

void WebWindow::release_keys() {
  do_on_main([this] { keys_.release(); return Status::success(); }, Status::success());
}

void WebWindow::release_keys_when_focused() {
  do_on_main([this] { keys_.release_when_focused(); return Status::success(); }, Status::success());
}

}  // namespace qlet::gtk
