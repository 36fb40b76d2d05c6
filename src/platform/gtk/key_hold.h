// Holding the keyboard for a window that is about to take the focus: an
// active X keyboard grab on the root window keeps what the user types from
// the window that still has the focus; the keys are then given to our
// window, in order, as if typed there.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/shell.h"

namespace qlet::gtk {

class KeyHold {
 public:
  explicit KeyHold(GtkWidget* window) : window_(window) {}
  ~KeyHold();
  KeyHold(const KeyHold&) = delete;
  KeyHold& operator=(const KeyHold&) = delete;

  // Main thread. Fails when another client holds the keyboard.
  platform::Status hold();
  // Main thread. Ends the hold and delivers the kept keys to the window.
  void release();
  // Main thread. Like release(), once the X input focus is on the window
  // (at once if it is): the window manager may give it later than the page
  // is ready, and keys typed before it would go to the window that had it.
  void release_when_focused();

  // How long a hold lasts at most.
  static constexpr guint kLimitMs = 6000;

 private:
  struct Key {
    unsigned keycode;
    unsigned state;
    uint32_t time;
    bool press;
  };
  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self);
  static gboolean expire(gpointer self);
  static GdkFilterReturn focus_filter(GdkXEvent* native, GdkEvent*, gpointer self);
  bool has_input_focus() const;
  void stop_watching_focus();
  void stop();
  void pass_on(const Key& key);
  void deliver(const Key& key);

  GtkWidget* window_;
  bool holding_ = false;
  bool filtering_ = false;
  GdkWindow* focus_watched_ = nullptr;  // while waiting for the input focus
  guint timer_ = 0;
  std::vector<Key> keys_;
  std::set<unsigned> down_;  // keys pressed since the hold began and not yet released
};

}  // namespace qlet::gtk
