#include "platform/gtk/user_time.h"

#include <gdk/gdkx.h>

namespace qlet::gtk {

namespace {
// 0 is GDK_CURRENT_TIME: no input event is being handled.
guint32 current = GDK_CURRENT_TIME;
}  // namespace

UserEventTime::UserEventTime(guint32 time) : previous_(current) { current = time; }

UserEventTime::~UserEventTime() { current = previous_; }

guint32 user_event_time() { return current; }

guint32 activation_time(GdkWindow* window) {
  if (current != GDK_CURRENT_TIME) return current;
  // The window manager honours activation only with a recent X server time;
  // GDK_CURRENT_TIME is refused by focus-stealing prevention.
  return window && GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : GDK_CURRENT_TIME;
}

}  // namespace qlet::gtk
