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
  void stop();
  void pass_on(const Key& key);
  void deliver(const Key& key);

  GtkWidget* window_;
  bool holding_ = false;
  bool filtering_ = false;
  guint timer_ = 0;
  std::vector<Key> keys_;
  std::set<unsigned> down_;  // keys pressed since the hold began and not yet released
};

}  // namespace qlet::gtk
