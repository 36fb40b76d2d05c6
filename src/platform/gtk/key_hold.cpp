#include "platform/gtk/key_hold.h"

#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib macro; shadows platform::Status

#include <set>

#include "platform/gtk/user_time.h"

namespace qlet::gtk {

KeyHold::~KeyHold() {
  if (holding_) stop();
  stop_watching_focus();
  if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), &KeyHold::filter, this);
}

platform::Status KeyHold::hold() {
  if (holding_) return platform::Status::success();
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return platform::Status::failure("holding the keyboard needs X11");
  GdkWindow* root = gdk_get_default_root_window();
  // owner_events False: every key event comes to the root window, where the
  // filter takes it (the global shortcut's filter, added earlier, still sees
  // its own keys first).
  // The key press being handled gives the time, otherwise the current one.
  // Asking the server for its time through a window waits for a property
  // change event, which never comes for a card that was never mapped: the
  // main loop would hang (a hold started from the tray, the page or a timer).
  const guint32 time = user_event_time();
  gdk_x11_display_error_trap_push(gdk);
  const int grabbed = XGrabKeyboard(GDK_DISPLAY_XDISPLAY(gdk), GDK_WINDOW_XID(root), False, GrabModeAsync,
                                    GrabModeAsync, time);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  if (grabbed != GrabSuccess) return platform::Status::failure("another client holds the keyboard");
  // The filter stays once added: see filter.
  if (!filtering_) gdk_window_add_filter(root, &KeyHold::filter, this);
  filtering_ = true;
  holding_ = true;
  keys_.clear();
  down_.clear();
  timer_ = g_timeout_add(kLimitMs, &KeyHold::expire, this);
  return platform::Status::success();
}

void KeyHold::stop() {
  holding_ = false;
  stop_watching_focus();
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  GdkDisplay* gdk = gdk_display_get_default();
  XUngrabKeyboard(GDK_DISPLAY_XDISPLAY(gdk), CurrentTime);
  XFlush(GDK_DISPLAY_XDISPLAY(gdk));
}

void KeyHold::release() {
  if (!holding_) return;
  stop();
  std::vector<Key> keys = std::move(keys_);
  keys_.clear();
  for (const Key& key : keys) pass_on(key);
}

void KeyHold::release_when_focused() {
  if (!holding_ || focus_watched_) return;
  GdkWindow* target = gtk_widget_get_window(window_);
  if (!target || has_input_focus()) {
    release();
    return;
  }
  // Every focus change of the window is seen, also those made while the
  // keyboard is grabbed (GDK itself ignores them until the grab ends).
  focus_watched_ = GDK_WINDOW(g_object_ref(target));
  gdk_window_add_filter(focus_watched_, &KeyHold::focus_filter, this);
}

void KeyHold::stop_watching_focus() {
  if (!focus_watched_) return;
  gdk_window_remove_filter(focus_watched_, &KeyHold::focus_filter, this);
  g_object_unref(focus_watched_);
  focus_watched_ = nullptr;
}

// GDK selects the focus events of a toplevel through XInput 2: the window
// itself gets XI_FocusIn, and a core FocusIn comes only for GDK's focus child.
static bool is_focus_in(const XEvent& event) {
  if (event.type == FocusIn) return true;
  if (event.type != GenericEvent || event.xcookie.evtype != XI_FocusIn) return false;
  static const int xinput = [display = event.xany.display] {
    int opcode = -1, first_event = 0, first_error = 0;
    return XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) ? opcode : -1;
  }();
  return event.xcookie.extension == xinput;
}

GdkFilterReturn KeyHold::focus_filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<KeyHold*>(data);
  if (is_focus_in(*static_cast<XEvent*>(native)) && self->has_input_focus()) self->release();
  return GDK_FILTER_CONTINUE;
}

// GDK gives the focus to a child of the toplevel (its focus window), so the
// focus is ours when it is on the window or inside it.
bool KeyHold::has_input_focus() const {
  GdkWindow* target = gtk_widget_get_window(window_);
  if (!target || !GDK_IS_X11_WINDOW(target)) return false;
  GdkDisplay* gdk = gdk_window_get_display(target);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  const ::Window own = GDK_WINDOW_XID(target);
  ::Window at = None;
  int revert = 0;
  XGetInputFocus(display, &at, &revert);
  gdk_x11_display_error_trap_push(gdk);  // the focused window may be gone by now
  bool ours = false;
  while (at != None && at != PointerRoot) {
    if (at == own) {
      ours = true;
      break;
    }
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    at = parent == root ? None : parent;
  }
  gdk_x11_display_error_trap_pop_ignored(gdk);
  return ours;
}

// Releases of keys pressed before the hold (the shortcut's own) are not the
// window's business.
void KeyHold::pass_on(const Key& key) {
  if (key.press) {
    down_.insert(key.keycode);
  } else if (!down_.erase(key.keycode)) {
    return;
  }
  deliver(key);
}

gboolean KeyHold::expire(gpointer data) {
  auto* self = static_cast<KeyHold*>(data);
  self->timer_ = 0;
  self->release();
  return G_SOURCE_REMOVE;
}

GdkFilterReturn KeyHold::filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<KeyHold*>(data);
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  const Key kept{key.keycode, key.state, static_cast<uint32_t>(key.time), event->type == KeyPress};
  // Keys the server sent before the hold ended can still be waiting to be
  // read when it ends; they were meant for the window as well, and come
  // before anything typed into it since.
  if (self->holding_) self->keys_.push_back(kept);
  else self->pass_on(kept);
  return GDK_FILTER_REMOVE;
}

// The key as GDK would have made it, had the window had the focus.
void KeyHold::deliver(const Key& key) {
  GdkWindow* target = gtk_widget_get_window(window_);
  if (!target) return;
  GdkDisplay* display = gdk_window_get_display(target);
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  const int group = static_cast<int>((key.state >> 13) & 3);
  auto state = static_cast<GdkModifierType>(key.state & 0x1fff);
  guint keyval = 0;
  gdk_keymap_translate_keyboard_state(keymap, key.keycode, state, group, &keyval, nullptr, nullptr, nullptr);
  gdk_keymap_add_virtual_modifiers(keymap, &state);

  GdkEvent* event = gdk_event_new(key.press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(target));
  event->key.send_event = FALSE;
  event->key.time = key.time;
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.hardware_keycode = static_cast<guint16>(key.keycode);
  event->key.group = static_cast<guint8>(group);
  event->key.is_modifier = gdk_x11_keymap_key_is_modifier(keymap, key.keycode) ? 1 : 0;
  const gunichar c = gdk_keyval_to_unicode(keyval);
  char text[8] = {0};
  if (c && !g_unichar_iscntrl(c)) event->key.length = g_unichar_to_utf8(c, text);
  event->key.string = g_strdup(text);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace qlet::gtk
