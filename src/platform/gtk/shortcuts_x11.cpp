#include "platform/gtk/shortcuts_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro would rewrite platform::Status

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/keysyms.h"
#include "platform/gtk/main_thread.h"
#include "platform/gtk/user_time.h"

namespace qlet::gtk {

using platform::Status;

namespace {

// The key the keyboard description names `name` ("FK13"), whatever it
// produces: F13 to F24 are often mapped to launcher keysyms instead.
KeyCode keycode_by_key_name(Display* display, const std::string& name) {
  XkbDescPtr xkb = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (!xkb) return 0;
  KeyCode found = 0;
  if (XkbGetNames(display, XkbKeyNamesMask, xkb) == Success && xkb->names && xkb->names->keys) {
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && !found; ++kc) {
      if (name.compare(0, XkbKeyNameLength, xkb->names->keys[kc].name,
                       strnlen(xkb->names->keys[kc].name, XkbKeyNameLength)) == 0) {
        found = static_cast<KeyCode>(kc);
      }
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return found;
}

// The key for a code name: the one producing its keysym, else (F13-F24)
// the physical key of that name.
KeyCode keycode_for(Display* display, const std::string& code, KeySym sym) {
  if (KeyCode kc = XKeysymToKeycode(display, sym)) return kc;
  if (code.size() == 3 && code[0] == 'F' && code >= "F13" && code <= "F24") {
    return keycode_by_key_name(display, "FK" + code.substr(1));
  }
  return 0;
}

// The ModN bit that carries `sym` in the server's modifier map, if any.
unsigned modifier_mask_of(Display* display, KeySym sym) {
  const KeyCode wanted = XKeysymToKeycode(display, sym);
  if (wanted == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && !mask; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == wanted) {
        mask = 1u << mod;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

std::string x_error_text(int code) {
  switch (code) {
    case BadAccess:
      return platform::kShortcutTaken;
    case BadValue:
      return "the X server refused the key or modifiers";
    default:
      return "X error " + std::to_string(code);
  }
}

}  // namespace

struct X11Shortcuts::Grabs {
  struct Grab {
    platform::Shortcut shortcut;
    KeyCode keycode = 0;  // 0 while no key produces it (see keys_changed)
    unsigned modifiers = 0;
    std::function<void(platform::KeyState)> handler;
    bool held = false;  // pressed and not yet released
  };

  GdkDisplay* gdk_display = nullptr;
  Display* display = nullptr;
  Window root = 0;
  GdkWindow* root_gdk = nullptr;
  // The ModN bits of Num Lock, Super and Alt in the server's modifier map.
  struct Masks {
    unsigned num_lock = Mod2Mask;
    unsigned super = Mod4Mask;
    unsigned alt = Mod1Mask;
    bool operator==(const Masks&) const = default;
  };
  Masks masks;
  std::vector<Grab> grabs;
  guint release_watch = 0;  // see watch_releases

  ~Grabs() {
    if (release_watch) g_source_remove(release_watch);
    ungrab_all();
    if (root_gdk) gdk_window_remove_filter(root_gdk, &Grabs::filter, this);
    if (gdk_display) g_signal_handlers_disconnect_by_data(gdk_keymap_get_for_display(gdk_display), this);
  }

  Status open() {
    if (display) return Status::success();
    gdk_display = gdk_display_get_default();
    if (!gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) {
      return Status::failure("global shortcuts need an X11 display");
    }
    display = GDK_DISPLAY_XDISPLAY(gdk_display);
    root = DefaultRootWindow(display);
    root_gdk = gdk_get_default_root_window();
    masks = modifier_masks();
    gdk_window_add_filter(root_gdk, &Grabs::filter, this);
    g_signal_connect(gdk_keymap_get_for_display(gdk_display), "keys-changed", G_CALLBACK(&Grabs::keys_changed), this);
    return Status::success();
  }

  Masks modifier_masks() const {
    Masks m;
    if (unsigned bit = modifier_mask_of(display, XK_Num_Lock)) m.num_lock = bit;
    if (unsigned bit = modifier_mask_of(display, XK_Super_L)) m.super = bit;
    if (unsigned bit = modifier_mask_of(display, XK_Alt_L)) m.alt = bit;
    return m;
  }

  // A new keyboard layout or mapping moves keys to other key codes: grab
  // the same combinations again where they are now. A mapping changes in
  // steps (xmodmap swapping two keys sends one change per key), so a
  // combination that no key produces for a moment, or that another client
  // holds, stays registered without a key and is tried again on the next
  // change. A combination still on its key keeps its grab untouched: the
  // server also reports a change when another key moved or the keys start
  // coming from another keyboard (at its first key press, mid-combination),
  // and while the grab is let go a press reaches the focused window and
  // another client can take the grab.
  static void keys_changed(GdkKeymap*, gpointer data) {
    auto* self = static_cast<Grabs*>(data);
    const Masks now = self->modifier_masks();
    std::vector<Grab> moved;
    std::vector<Grab> kept;
    for (auto& g : self->grabs) {
      const bool in_place = now == self->masks && g.keycode != 0 && g.keycode == self->key_of(g.shortcut);
      (in_place ? kept : moved).push_back(std::move(g));
    }
    self->grabs = std::move(kept);
    for (const auto& g : moved) self->ungrab(g);
    self->masks = now;
    for (auto& g : moved) {
      if (self->grab(g.shortcut, g.handler).ok()) continue;
      g.keycode = 0;
      g.held = false;
      self->grabs.push_back(std::move(g));
    }
  }

  // The key that produces the combination's key now; 0 for none.
  KeyCode key_of(const platform::Shortcut& s) const {
    auto sym = keysym_for(s.code);
    return sym ? keycode_for(display, s.code, *sym) : 0;
  }

  // The grab must hold whatever the state of Caps Lock and Num Lock.
  std::vector<unsigned> variants(unsigned modifiers) const {
    return {modifiers, modifiers | LockMask, modifiers | masks.num_lock, modifiers | LockMask | masks.num_lock};
  }

  unsigned x_modifiers(uint32_t m) const {
    unsigned x = 0;
    if (m & platform::kModCtrl) x |= ControlMask;
    if (m & platform::kModShift) x |= ShiftMask;
    if (m & platform::kModAlt) x |= masks.alt;
    if (m & platform::kModSuper) x |= masks.super;
    return x;
  }

  void ungrab(const Grab& g) {
    if (g.keycode == 0) return;  // holds no key; 0 would be AnyKey to the server
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned v : variants(g.modifiers)) XUngrabKey(display, g.keycode, v, root);
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
  }

  void ungrab_all() {
    if (!display) return;
    for (const auto& g : grabs) ungrab(g);
    grabs.clear();
  }

  Status grab(const platform::Shortcut& s, std::function<void(platform::KeyState)> handler) {
    if (auto opened = open(); !opened.ok()) return opened;
    const KeyCode keycode = key_of(s);
    if (keycode == 0) return Status::failure(std::string(platform::kShortcutNoKey) + s.code);

    Grab g{s, keycode, x_modifiers(s.modifiers), std::move(handler)};
    for (auto& existing : grabs) {
      if (existing.keycode == g.keycode && existing.modifiers == g.modifiers) {
        existing.handler = std::move(g.handler);
        return Status::success();
      }
    }
    // An untrapped BadAccess would end the process; the pop syncs with the
    // server, so a grab another client holds is reported right here.
    // owner_events False: while the grab is active, the release comes to the
    // root window too, even when the capture window has taken the focus.
    // The keyboard freezes at the press (keyboard mode Sync) until on_key has
    // run the handler: what is typed while this process is busy waits in the
    // server instead of going to the window that had the focus.
    gdk_x11_display_error_trap_push(gdk_display);
    for (unsigned v : variants(g.modifiers)) XGrabKey(display, keycode, v, root, False, GrabModeAsync, GrabModeSync);
    const int error = gdk_x11_display_error_trap_pop(gdk_display);
    if (error != 0) {
      ungrab(g);  // leave no half-grabbed variants behind
      return Status::failure(x_error_text(error));
    }
    grabs.push_back(std::move(g));
    return Status::success();
  }

  // The release of a grabbed key comes here only while a keyboard grab of
  // this program is active: the passive grab, or a hold of the keyboard. One
  // that ends while the key is down (a press that hides the card ends its
  // hold) sends the release to the focused window instead, and every later
  // press would be taken for auto-repeat. So while a key is held, the
  // server's key state tells when it went up.
  static constexpr guint kReleaseWatchMs = 50;

  void watch_releases() {
    if (!release_watch) release_watch = g_timeout_add(kReleaseWatchMs, &Grabs::check_releases, this);
  }

  static gboolean check_releases(gpointer data) {
    auto* self = static_cast<Grabs*>(data);
    char down[32] = {0};
    XQueryKeymap(self->display, down);
    bool still_held = false;
    for (size_t i = 0; i < self->grabs.size(); ++i) {
      Grab& g = self->grabs[i];
      if (!g.held) continue;
      if (down[g.keycode / 8] & (1 << (g.keycode % 8))) {
        still_held = true;
        continue;
      }
      g.held = false;
      auto handler = g.handler;  // it may replace the grabs
      handler(platform::KeyState::Released);
    }
    if (still_held) return G_SOURCE_CONTINUE;
    self->release_watch = 0;
    return G_SOURCE_REMOVE;
  }

  // A held key repeats as presses (and, without detectable auto-repeat, as
  // release/press pairs with one timestamp): one toggle per physical press.
  bool is_repeat_release(const XKeyEvent& release) {
    if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
  }

  // A press of a grabbed key froze the keyboard: let it go on once the
  // handler has run (a keyboard hold it took has already thawed it).
  GdkFilterReturn thaw_after(GdkFilterReturn result) {
    XAllowEvents(display, AsyncKeyboard, CurrentTime);
    XFlush(display);
    return result;
  }

  GdkFilterReturn on_key(XKeyEvent& key, bool pressed) {
    if (pressed) {
      for (const auto& g : grabs) {
        if (g.keycode == key.keycode) return thaw_after(on_grabbed_key(key, true));
      }
    }
    return on_grabbed_key(key, pressed);
  }

  GdkFilterReturn on_grabbed_key(XKeyEvent& key, bool pressed) {
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned state = key.state & relevant & ~(LockMask | masks.num_lock);
    for (auto& g : grabs) {
      if (g.keycode != key.keycode) continue;
      if (pressed) {
        if (state != g.modifiers) continue;
        if (g.held) return GDK_FILTER_REMOVE;
        g.held = true;
        // Copy: the handler may replace the grabs (and so this one).
        auto handler = g.handler;
        watch_releases();
        // The window it shows is activated with the press's own time.
        UserEventTime stamp(static_cast<guint32>(key.time));
        handler(platform::KeyState::Pressed);
        return GDK_FILTER_REMOVE;
      }
      // Releases are matched by key alone: the modifiers may go up first.
      if (!g.held) continue;
      if (is_repeat_release(key)) return GDK_FILTER_REMOVE;
      g.held = false;
      auto handler = g.handler;
      handler(platform::KeyState::Released);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<Grabs*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type == KeyPress) return self->on_key(event->xkey, true);
    if (event->type == KeyRelease) return self->on_key(event->xkey, false);
    return GDK_FILTER_CONTINUE;
  }
};

X11Shortcuts::X11Shortcuts(bool on_wayland, std::string wayland_note)
    : grabs_(std::make_unique<Grabs>()), on_wayland_(on_wayland), wayland_note_(std::move(wayland_note)) {}

X11Shortcuts::~X11Shortcuts() = default;

Status X11Shortcuts::unregister_all() {
  return ask_main([this] {
    grabs_->ungrab_all();
    return Status::success();
  });
}

std::optional<platform::ShortcutBinding> X11Shortcuts::register_shortcut(
    const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
    std::function<void(const platform::ShortcutBinding&)>) {
  // The server answers a grab at once.
  return platform::ShortcutBinding{ask_main([&] { return grabs_->grab(s, std::move(handler)); })};
}

}  // namespace qlet::gtk
