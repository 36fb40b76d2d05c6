#include "platform/gtk/shortcuts_portal.h"

#include <unistd.h>

#include <utility>

#include "platform/gtk/keysyms.h"
#include "platform/gtk/main_thread.h"

namespace qlet::gtk {

using platform::Status;

namespace {

constexpr char kBusName[] = "org.freedesktop.portal.Desktop";
constexpr char kObjectPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kShortcutId[] = "capture";

// The Response codes of a portal request other than 0 (success).
std::string refusal(guint32 code) {
  return code == 1 ? platform::kShortcutDeclined : "the desktop refused the binding";
}

std::string dbus_error(GError* error) {
  std::string text = error ? error->message : "unknown D-Bus error";
  g_clear_error(&error);
  return text;
}

// A string or object path from a vardict.
std::string lookup_path(GVariant* dict, const char* key) {
  GVariant* value = g_variant_lookup_value(dict, key, nullptr);
  if (!value) return {};
  std::string text;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    text = g_variant_get_string(value, nullptr);
  }
  g_variant_unref(value);
  return text;
}

}  // namespace

struct PortalShortcuts::Sessions {
  enum class Step { CreateSession, Bind };

  // One registration, from CreateSession to a bound session or its end.
  struct Attempt {
    unsigned id = 0;
    platform::Shortcut shortcut;
    std::string trigger;  // preferred trigger offered to the portal
    std::function<void(platform::KeyState)> handler;
    std::function<void(const platform::ShortcutBinding&)> later;
    Step step = Step::CreateSession;
    std::string request;  // object path of the pending request
    guint response = 0;   // its Response subscription
    std::string session;  // the portal session, once created
    bool bound = false;
    bool held = false;
  };

  GDBusConnection* bus;
  GCancellable* cancellable = g_cancellable_new();
  guint activated = 0;
  guint deactivated = 0;
  unsigned counter = 0;
  std::unique_ptr<Attempt> current;

  explicit Sessions(GDBusConnection* connection) : bus(G_DBUS_CONNECTION(g_object_ref(connection))) {
    activated = g_dbus_connection_signal_subscribe(bus, kBusName, kInterface, "Activated", kObjectPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &Sessions::on_key, this, nullptr);
    deactivated = g_dbus_connection_signal_subscribe(bus, kBusName, kInterface, "Deactivated", kObjectPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, &Sessions::on_key, this, nullptr);
  }

  ~Sessions() {
    end_current();
    g_cancellable_cancel(cancellable);
    g_dbus_connection_signal_unsubscribe(bus, activated);
    g_dbus_connection_signal_unsubscribe(bus, deactivated);
    g_object_unref(cancellable);
    g_object_unref(bus);
  }

  // The request object the portal will create for `token`:
  // .../request/SENDER/TOKEN, SENDER being our unique name without ':' and with '.' as '_'.
  std::string request_path(const std::string& token) const {
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    return std::string(kObjectPath) + "/request/" + sender + "/" + token;
  }

  std::string token(const char* what) const {
    return std::string("quillet_") + what + "_" + std::to_string(getpid()) + "_" + std::to_string(current->id);
  }

  // Subscribes to the request's Response before the call that creates it,
  // so an answer cannot come first.
  void expect_response(const std::string& path) {
    if (current->response) g_dbus_connection_signal_unsubscribe(bus, current->response);
    current->request = path;
    current->response =
        g_dbus_connection_signal_subscribe(bus, kBusName, "org.freedesktop.portal.Request", "Response", path.c_str(),
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Sessions::on_response, this, nullptr);
  }

  struct CallTag {
    Sessions* self;
    unsigned id;
  };

  void call(const char* method, GVariant* parameters) {
    g_dbus_connection_call(bus, kBusName, kObjectPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &Sessions::on_request_made,
                           new CallTag{this, current->id});
  }

  void start(const platform::Shortcut& shortcut, std::string trigger, std::function<void(platform::KeyState)> handler,
             std::function<void(const platform::ShortcutBinding&)> later) {
    end_current();
    current = std::make_unique<Attempt>();
    current->id = ++counter;
    current->shortcut = shortcut;
    current->trigger = std::move(trigger);
    current->handler = std::move(handler);
    current->later = std::move(later);
    const std::string request = token("request");
    expect_response(request_path(request));
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token("session").c_str()));
    call("CreateSession", g_variant_new("(a{sv})", &options));
  }

  void bind() {
    current->step = Step::Bind;
    const std::string request = token("bind");
    expect_response(request_path(request));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("显示速记窗"));
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger", g_variant_new_string(current->trigger.c_str()));
    g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request.c_str()));
    call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", current->session.c_str(), &shortcuts, "", &options));
  }

  // Ends the registration in progress or in force; it is never answered.
  void end_current() {
    if (!current) return;
    if (current->response) g_dbus_connection_signal_unsubscribe(bus, current->response);
    if (!current->session.empty()) {
      g_dbus_connection_call(bus, kBusName, current->session.c_str(), "org.freedesktop.portal.Session", "Close",
                             nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
    current.reset();
  }

  void answer(platform::ShortcutBinding binding) {
    auto later = std::move(current->later);
    if (!binding.status.ok()) end_current();
    if (later) later(binding);
  }

  static void on_request_made(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CallTag> tag(static_cast<CallTag*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      return;  // the shell is going away
    }
    Sessions* self = tag->self;
    if (!self->current || self->current->id != tag->id) {
      if (reply) g_variant_unref(reply);
      g_clear_error(&error);
      return;  // replaced meanwhile
    }
    if (!reply) return self->answer({Status::failure("the portal refused the call: " + dbus_error(error)), {}});
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // An older portal names the request differently: follow the one it made.
    if (self->current->request != handle) self->expect_response(handle);
    g_variant_unref(reply);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    auto* self = static_cast<Sessions*>(data);
    Attempt* attempt = self->current.get();
    if (!attempt || attempt->request != path) return;
    g_dbus_connection_signal_unsubscribe(self->bus, attempt->response);
    attempt->response = 0;
    guint32 code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    if (code != 0) {
      g_variant_unref(results);
      return self->answer({Status::failure(refusal(code)), {}});
    }
    if (attempt->step == Step::CreateSession) {
      attempt->session = lookup_path(results, "session_handle");
      g_variant_unref(results);
      if (attempt->session.empty()) return self->answer({Status::failure("the portal made no session"), {}});
      return self->bind();
    }
    // The shortcuts the desktop bound, with the keys it shows for each.
    std::string trigger;
    bool bound = false;
    if (GVariant* list = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
      GVariantIter iter;
      g_variant_iter_init(&iter, list);
      const gchar* id = nullptr;
      GVariant* properties = nullptr;
      while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        if (std::string(id) != kShortcutId) continue;
        bound = true;
        trigger = lookup_path(properties, "trigger_description");
      }
      g_variant_unref(list);
    }
    g_variant_unref(results);
    if (!bound) return self->answer({Status::failure("the desktop bound no shortcut"), {}});
    attempt->bound = true;
    self->answer({Status::success(), trigger});
  }

  static void on_key(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                     GVariant* parameters, gpointer data) {
    auto* self = static_cast<Sessions*>(data);
    Attempt* attempt = self->current.get();
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    g_variant_get(parameters, "(&o&st@a{sv})", &session, &id, nullptr, nullptr);
    if (!attempt || !attempt->bound || attempt->session != session || std::string(id) != kShortcutId) return;
    const bool pressed = std::string(signal) == "Activated";
    // One toggle per press, whatever the desktop repeats.
    if (pressed == attempt->held) return;
    attempt->held = pressed;
    // Copy: the handler may replace the registration (and so this attempt).
    auto handler = attempt->handler;
    handler(pressed ? platform::KeyState::Pressed : platform::KeyState::Released);
  }
};

bool PortalShortcuts::available(GDBusConnection* bus, std::string& why_not) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kBusName, kObjectPath, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterface, "version"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
  if (!reply) {
    why_not = dbus_error(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

PortalShortcuts::PortalShortcuts(GDBusConnection* bus) : sessions_(std::make_unique<Sessions>(bus)) {}

PortalShortcuts::~PortalShortcuts() = default;

Status PortalShortcuts::unregister_all() {
  return ask_main([this] {
    sessions_->end_current();
    return Status::success();
  });
}

std::optional<platform::ShortcutBinding> PortalShortcuts::register_shortcut(
    const platform::Shortcut& s, std::function<void(platform::KeyState)> handler,
    std::function<void(const platform::ShortcutBinding&)> later) {
  auto trigger = portal_trigger(s);
  if (!trigger) return platform::ShortcutBinding{Status::failure(std::string(platform::kShortcutNoKey) + s.code)};
  ask_main([&] {
    sessions_->start(s, *trigger, std::move(handler), std::move(later));
    return true;
  });
  return std::nullopt;
}

}  // namespace qlet::gtk
