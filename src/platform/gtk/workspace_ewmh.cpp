#include "platform/gtk/workspace_ewmh.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include "platform/gtk/user_time.h"

namespace qlet::gtk {

namespace {

// Xlib and GDK's display, with every property read trapped: a window can
// vanish between learning its id and asking about it (BadWindow would
// otherwise end the process).
class X {
 public:
  static std::optional<X> open() {
    GdkDisplay* gdk = gdk_display_get_default();
    if (!gdk || !GDK_IS_X11_DISPLAY(gdk)) return std::nullopt;
    return X(gdk);
  }

  Window root() const { return DefaultRootWindow(display_); }

  std::vector<unsigned long> numbers(Window w, const char* property, Atom type) const {
    std::vector<unsigned long> values;
    read(w, property, type, 32, [&](unsigned char* data, unsigned long count) {
      // Xlib hands format-32 data back as longs.
      auto* longs = reinterpret_cast<unsigned long*>(data);
      values.assign(longs, longs + count);
    });
    return values;
  }

  std::optional<std::string> text(Window w, const char* property, Atom type) const {
    std::optional<std::string> value;
    read(w, property, type, 8, [&](unsigned char* data, unsigned long count) {
      if (count > 0) value.emplace(reinterpret_cast<char*>(data), count);
    });
    return value;
  }

  // WM_CLASS is "instance\0Class\0": both parts, the empty ones left out.
  std::vector<std::string> wm_class_parts(Window w) const {
    std::vector<std::string> parts;
    auto both = text(w, "WM_CLASS", XA_STRING);
    if (!both) return parts;
    for (size_t at = 0; at < both->size();) {
      const auto nul = std::min(both->find('\0', at), both->size());
      if (nul > at) parts.push_back(both->substr(at, nul - at));
      at = nul + 1;
    }
    return parts;
  }

  // The class part reads best ("XTerm").
  std::optional<std::string> wm_class(Window w) const {
    auto parts = wm_class_parts(w);
    if (parts.empty()) return std::nullopt;
    return parts.back();
  }

  std::string name(Window w) const {
    if (auto cls = wm_class(w); cls && !cls->empty()) return *cls;
    if (auto net = text(w, "_NET_WM_NAME", atom("UTF8_STRING")); net && !net->empty()) return *net;
    return legacy_name(w);
  }

  // WM_NAME in whatever encoding the client chose (STRING, COMPOUND_TEXT).
  std::string legacy_name(Window w) const {
    XTextProperty prop{};
    gdk_x11_display_error_trap_push(gdk_);
    const int got = XGetWMName(display_, w, &prop);
    const bool vanished = gdk_x11_display_error_trap_pop(gdk_) != 0;
    std::string name;
    if (got && !vanished && prop.value) {
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(display_, &prop, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) name = list[0];
        XFreeStringList(list);
      }
    }
    if (prop.value) XFree(prop.value);
    return name;
  }

  std::optional<int32_t> pid(Window w) const {
    auto values = numbers(w, "_NET_WM_PID", XA_CARDINAL);
    if (values.empty() || values[0] == 0) return std::nullopt;
    return static_cast<int32_t>(values[0]);
  }

  std::optional<Window> active_window() const {
    auto values = numbers(root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (values.empty() || values[0] == None) return std::nullopt;
    return static_cast<Window>(values[0]);
  }

  // Managed windows, topmost first.
  std::vector<Window> clients() const {
    auto ids = numbers(root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (ids.empty()) ids = numbers(root(), "_NET_CLIENT_LIST", XA_WINDOW);
    std::reverse(ids.begin(), ids.end());
    return {ids.begin(), ids.end()};
  }

  bool request_activation(Window w, Window requestor_active, const std::vector<unsigned long>& ours) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, i.e. on the user's behalf
    event.xclient.data.l[1] = static_cast<long>(server_time(ours));
    event.xclient.data.l[2] = static_cast<long>(requestor_active);
    gdk_x11_display_error_trap_push(gdk_);
    const int sent = XSendEvent(display_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
    const int error = gdk_x11_display_error_trap_pop(gdk_);
    return sent != 0 && error == 0;
  }

 private:
  explicit X(GdkDisplay* gdk) : gdk_(gdk), display_(GDK_DISPLAY_XDISPLAY(gdk)) {}

  Atom atom(const char* name) const { return gdk_x11_get_xatom_by_name_for_display(gdk_, name); }

  // Hands a property's items to `take` when it exists with that type and
  // format; anything else, a vanished window included, reads as absent.
  template <class Take>
  void read(Window w, const char* property, Atom type, int format, Take take) const {
    unsigned char* data = nullptr;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    gdk_x11_display_error_trap_push(gdk_);
    const int status = XGetWindowProperty(display_, w, atom(property), 0, 4096, False, type, &actual_type,
                                          &actual_format, &count, &after, &data);
    const int error = gdk_x11_display_error_trap_pop(gdk_);
    if (status == Success && error == 0 && data && actual_format == format && actual_type == type) {
      take(data, count);
    }
    if (data) XFree(data);
  }

  // The input event being handled, or the server's current time read off a
  // property change on one of our own windows; the last user event's time
  // when none is realised.
  guint32 server_time(const std::vector<unsigned long>& ours) const {
    for (unsigned long id : ours) {
      if (GdkWindow* w = gdk_x11_window_lookup_for_display(gdk_, id)) return activation_time(w);
    }
    return gdk_x11_display_get_user_time(gdk_);
  }

  GdkDisplay* gdk_;
  Display* display_;
};

bool process_alive(int32_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The process's command name, as ps shows it; none when it is gone.
std::optional<std::string> command_name(int32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!in || !std::getline(in, name) || name.empty()) return std::nullopt;
  return name;
}

}  // namespace

EwmhWorkspace::EwmhWorkspace(std::function<std::vector<unsigned long>()> own_toplevels)
    : own_toplevels_(std::move(own_toplevels)) {}

int32_t EwmhWorkspace::own_pid() { return static_cast<int32_t>(getpid()); }

std::optional<platform::RunningApp> EwmhWorkspace::frontmost_application() {
  auto x = X::open();
  if (!x) return std::nullopt;
  auto active = x->active_window();
  if (!active) return std::nullopt;
  const auto ours = own_toplevels_ ? own_toplevels_() : std::vector<unsigned long>{};
  if (std::find(ours.begin(), ours.end(), *active) != ours.end()) {
    return platform::RunningApp{own_pid(), x->name(*active)};
  }
  auto pid = x->pid(*active);
  if (!pid) return std::nullopt;  // a client that never says whose it is cannot be handed back to
  last_front_window_ = *active;
  last_front_pid_ = *pid;
  auto programs = x->wm_class_parts(*active);
  if (auto command = command_name(*pid)) programs.push_back(*command);
  return platform::RunningApp{*pid, x->name(*active), std::move(programs)};
}

std::optional<platform::RunningApp> EwmhWorkspace::running_application(int32_t pid) {
  if (!process_alive(pid)) return std::nullopt;
  auto x = X::open();
  if (!x) return std::nullopt;
  if (pid == own_pid()) return platform::RunningApp{pid, ""};
  for (Window w : x->clients()) {
    if (x->pid(w) == pid) return platform::RunningApp{pid, x->name(w)};
  }
  return std::nullopt;
}

bool EwmhWorkspace::activate(int32_t pid) {
  auto x = X::open();
  if (!x) return false;
  const auto clients = x->clients();
  std::optional<Window> target;
  if (pid == last_front_pid_ &&
      std::find(clients.begin(), clients.end(), last_front_window_) != clients.end() &&
      x->pid(last_front_window_) == pid) {
    target = last_front_window_;
  }
  for (auto it = clients.begin(); !target && it != clients.end(); ++it) {
    if (x->pid(*it) == pid) target = *it;
  }
  if (!target) return false;
  const auto ours = own_toplevels_ ? own_toplevels_() : std::vector<unsigned long>{};
  return x->request_activation(*target, x->active_window().value_or(None), ours);
}

}  // namespace qlet::gtk
