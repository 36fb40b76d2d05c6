// One window of the program: a GtkWindow holding a WebKitWebView.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/gtk/key_hold.h"
#include "platform/shell.h"

namespace qlet::gtk {

class WebWindow : public platform::Window {
 public:
  // Builds the window around `view` (the window takes it), which loads
  // `page_uri` at load_page() or by the spec's load_page_within. `on_close`
  // runs instead of closing.
  WebWindow(const platform::WindowSpec& spec, WebKitWebView* view, std::string page_uri,
            std::function<void()> on_close);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::string label() const override { return label_; }
  platform::Result<bool> is_visible() override;
  platform::Status show() override;
  platform::Status hide() override;
  platform::Status unminimize() override;
  platform::Status focus() override;
  platform::Status set_visible_on_all_workspaces(bool on) override;
  platform::Result<platform::Position> outer_position() override;
  platform::Status set_position(platform::Position p) override;
  platform::Status start_drag() override;
  platform::Status hold_keys() override;
  void release_keys() override;
  void release_keys_when_focused() override;
  void load_page() override;

  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  // The X window id, when the window has been realized.
  std::optional<unsigned long> xid() const;

 private:
  struct Press {
    guint button;
    gint x_root;
    gint y_root;
    guint32 time;
  };
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_load_deadline(gpointer self);
  int scale() const;

  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
  std::string page_uri_;
  bool page_loading_ = false;
  guint load_deadline_ = 0;  // the timer that loads the page if nothing asked sooner
  std::function<void()> on_close_;
  std::optional<Press> press_;  // the primary-button press in progress
  KeyHold keys_;
};

}  // namespace qlet::gtk
