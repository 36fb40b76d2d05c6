#include "platform/gtk/gtk_shell.h"

#include <iostream>

#include "platform/gtk/file_drops.h"
#include "platform/gtk/main_thread.h"
#include "platform/session.h"
#include "platform/xdg.h"

namespace qlet::gtk {

GtkShell::GtkShell() = default;

GtkShell::~GtkShell() {
  hooks_.reset();
  windows_.clear();
  pages_.reset();
  if (app_) g_object_unref(app_);
}

int GtkShell::run(const platform::AppConfig& config, platform::Handlers handlers) {
  config_ = &config;
  handlers_ = std::move(handlers);
  set_main_thread();
  // Global hot keys, the active window and stickiness are X11 services.
  gdk_set_allowed_backends("x11");
  g_set_prgname("quillet");
  g_set_application_name(config.product_name.c_str());

  // A second launch finds the running instance on the session bus, which
  // then gets "activate" again: that is the reopen event.
  app_ = gtk_application_new(config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  // A launch that shows no window (the start at login) has nothing to ask
  // of an instance that already runs.
  bool shows_a_window = false;
  for (const auto& spec : config.windows) shows_a_window = shows_a_window || spec.visible_at_start;
  if (!shows_a_window && g_application_register(G_APPLICATION(app_), nullptr, nullptr) &&
      g_application_get_is_remote(G_APPLICATION(app_))) {
    return 0;
  }
  int status = g_application_run(G_APPLICATION(app_), 0, nullptr);
  return exit_status_.value_or(status);
}

void GtkShell::on_activate(GtkApplication*, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  if (self->started_) {
    bool any_visible = false;
    for (auto& [label, w] : self->windows_) any_visible = any_visible || gtk_widget_get_visible(GTK_WIDGET(w->gtk_window()));
    if (self->handlers_.reopen) self->handlers_.reopen(any_visible);
    return;
  }
  self->started_ = true;
  if (auto status = self->start(); !status.ok()) {
    std::cerr << "quillet: " << status.error << "\n";
    self->exit(1);
  }
}

namespace {

// A Wayland session's compositor shows X11 clients only the keys typed into
// X11 windows: there the desktop's portal carries the shortcut when it can.
std::unique_ptr<platform::GlobalShortcuts> choose_shortcuts(GDBusConnection* bus) {
  if (!platform::is_wayland_session(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    return std::make_unique<X11Shortcuts>();
  }
  std::string why_not = "no session bus";
  if (bus && PortalShortcuts::available(bus, why_not)) return std::make_unique<PortalShortcuts>(bus);
  return std::make_unique<X11Shortcuts>(true, "no GlobalShortcuts portal (" + why_not + ")");
}

}  // namespace

// The window manager reads a window's icon again each time the window is
// shown, and the card is shown at every shortcut press: the full icon is
// 256 KiB it reads twice, on the way to making the card active. A window no
// taskbar or switcher lists shows its icon nowhere, so it gets a small one.
void GtkShell::give_unlisted_windows_small_icon(const std::filesystem::path& icon) {
  constexpr int kUnlistedIconSize = 48;
  GdkPixbuf* small = gdk_pixbuf_new_from_file_at_size(icon.c_str(), kUnlistedIconSize, kUnlistedIconSize, nullptr);
  if (!small) return;
  for (const auto& spec : config_->windows) {
    if (auto it = windows_.find(spec.label); spec.skip_taskbar && it != windows_.end()) {
      gtk_window_set_icon(it->second->gtk_window(), small);
    }
  }
  g_object_unref(small);
}

platform::Status GtkShell::start() {
  auto pages = WebPages::create(config_->identifier, config_->content_security_policy,
                                [this](const std::string& label, const std::string& json) {
                                  if (handlers_.page_message) handlers_.page_message(label, json);
                                });
  if (!pages.ok()) return platform::Status::failure(pages.error);
  pages_ = std::move(*pages.value);
  pages_->take_downloads(
      [this](const std::string& label, const std::string& suggested) -> std::optional<std::filesystem::path> {
        if (!handlers_.download_destination) return std::nullopt;
        return handlers_.download_destination(label, suggested);
      },
      [this](const std::string& label, const platform::DownloadOutcome& outcome) {
        if (handlers_.download_finished) handlers_.download_finished(label, outcome);
      });

  shortcuts_ = choose_shortcuts(g_application_get_dbus_connection(G_APPLICATION(app_)));
  tray_ = std::make_unique<IndicatorTray>();
  workspace_ = std::make_unique<EwmhWorkspace>([this] { return own_toplevels(); });

  for (const auto& spec : config_->windows) {
    WebKitWebView* view = pages_->create_view(spec.label);
    std::string label = spec.label;
    accept_file_drops(view, [this, label](const platform::FileDrop& drop) {
      if (handlers_.file_drop) handlers_.file_drop(label, drop);
    });
    auto window = std::make_unique<WebWindow>(spec, view, page_uri(spec.page), [this, label] {
      if (handlers_.close_requested) handlers_.close_requested(label);
    });
    gtk_application_add_window(app_, window->gtk_window());
    if (spec.visible_at_start) gtk_widget_show(GTK_WIDGET(window->gtk_window()));
    windows_[spec.label] = std::move(window);
  }
  install_accelerators();
  if (auto icon = config_->icon ? config_->icon : builtin_icon_file()) {
    gtk_window_set_default_icon_from_file(icon->c_str(), nullptr);
    give_unlisted_windows_small_icon(*icon);
  }
  // Hidden windows do not keep a GtkApplication alive; the program runs
  // until it is told to quit.
  g_application_hold(G_APPLICATION(app_));

  if (std::string dir = TestHooks::dir_from_env(); !dir.empty()) {
    hooks_ = std::make_unique<TestHooks>(dir, *pages_, [this](const std::string& label) { return window(label); });
  }
  if (handlers_.setup) handlers_.setup();
  return platform::Status::success();
}

namespace {

// An action without a parameter or state.
GActionEntry plain_action(const char* name, void (*activate)(GSimpleAction*, GVariant*, gpointer)) {
  GActionEntry entry{};
  entry.name = name;
  entry.activate = activate;
  return entry;
}

}  // namespace

// The key equivalents of a desktop menu bar: Ctrl+Q quits, Ctrl+W closes
// (hides) the active window. Editing keys are the web views' own.
void GtkShell::install_accelerators() {
  static const GActionEntry kActions[] = {
      plain_action("quit", [](GSimpleAction*, GVariant*, gpointer self) { static_cast<GtkShell*>(self)->exit(0); }),
      plain_action("close",
                   [](GSimpleAction*, GVariant*, gpointer data) {
                     auto* self = static_cast<GtkShell*>(data);
                     GtkWindow* active = gtk_application_get_active_window(self->app_);
                     for (auto& [label, w] : self->windows_) {
                       if (w->gtk_window() == active && self->handlers_.close_requested) {
                         self->handlers_.close_requested(label);
                       }
                     }
                   }),
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app_), kActions, G_N_ELEMENTS(kActions), this);
  const char* quit[] = {"<Primary>q", nullptr};
  const char* close[] = {"<Primary>w", nullptr};
  gtk_application_set_accels_for_action(app_, "app.quit", quit);
  gtk_application_set_accels_for_action(app_, "app.close", close);
}

void GtkShell::exit(int status) {
  post_to_main([this, status] {
    exit_status_ = status;
    if (app_) g_application_quit(G_APPLICATION(app_));
  });
}

void GtkShell::post(std::function<void()> work) { post_to_main(std::move(work)); }

platform::Window* GtkShell::window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<unsigned long> GtkShell::own_toplevels() const {
  std::vector<unsigned long> ids;
  for (const auto& [label, w] : windows_) {
    if (auto id = w->xid()) ids.push_back(*id);
  }
  return ids;
}

platform::Result<std::vector<platform::Monitor>> GtkShell::monitors() {
  using R = platform::Result<std::vector<platform::Monitor>>;
  return ask_main([] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return R::failure("no display");
    std::vector<platform::Monitor> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      int scale = gdk_monitor_get_scale_factor(monitor);
      list.push_back({area.x * scale, area.y * scale, area.width * scale, area.height * scale});
    }
    return R::success(std::move(list));
  });
}

std::optional<std::filesystem::path> GtkShell::download_dir() {
  // What xdg-user-dir DOWNLOAD answers: the folder set in user-dirs.dirs, else the home.
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && dir[0] == '/')
    return std::filesystem::path(dir);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::nullopt;
  return std::filesystem::path(home);
}

std::optional<std::filesystem::path> GtkShell::config_dir() {
  auto base = platform::xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) return std::nullopt;
  return *base / (config_ ? config_->identifier : std::string(platform::kAppIdentifier));
}

std::optional<std::filesystem::path> GtkShell::data_dir() {
  auto base = platform::xdg_base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  return *base / (config_ ? config_->identifier : std::string(platform::kAppIdentifier));
}

platform::AutostartDirs GtkShell::autostart_dirs() {
  return {platform::xdg_user_autostart_dir(), platform::xdg_system_autostart_dirs()};
}

std::optional<std::filesystem::path> GtkShell::program_file() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  // A program replaced while it runs (a package upgrade) still names its file.
  std::string text = self.string();
  if (constexpr std::string_view kDeleted = " (deleted)"; text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return std::filesystem::path(text);
}

}  // namespace qlet::gtk
