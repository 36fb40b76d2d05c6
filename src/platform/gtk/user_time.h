// The X time of the user input being handled, for the window activations it
// causes.
#pragma once

#include <gdk/gdk.h>

namespace qlet::gtk {

// While alive, activations are stamped with `time` (the key press's own
// X time). Handlers run inside it on the main thread.
class UserEventTime {
 public:
  explicit UserEventTime(guint32 time);
  ~UserEventTime();
  UserEventTime(const UserEventTime&) = delete;
  UserEventTime& operator=(const UserEventTime&) = delete;

 private:
  guint32 previous_;
};

// The X time of the input event being handled; GDK_CURRENT_TIME when none.
guint32 user_event_time();

// The time to stamp an activation of `window` with: the input event being
// handled, or else the X server's current time (one round trip).
guint32 activation_time(GdkWindow* window);

}  // namespace qlet::gtk
