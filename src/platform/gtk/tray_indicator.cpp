#include "platform/gtk/tray_indicator.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <vector>

#include "platform/gtk/embedded_files.h"
#include "platform/xdg.h"

namespace qlet::gtk {

namespace {

constexpr const char* kItemId = "qlet-item-id";

void on_activate(GtkMenuItem* item, gpointer data) {
  auto* on_item = static_cast<std::function<void(const std::string&)>*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemId));
  if (id && *on_item) (*on_item)(id);
}

}  // namespace

// The icon built into the program, written where the tray host can read it
// (the binary may run from anywhere, with no icon beside it).
std::optional<std::filesystem::path> builtin_icon_file() {
  const EmbeddedFile* png = find_embedded(std::string(kBuiltinIconPath));
  auto cache = platform::xdg_base_dir("XDG_CACHE_HOME", ".cache");
  if (!png || !cache) return std::nullopt;
  const auto dir = *cache / platform::kAppIdentifier / "icons";
  const auto file = dir / (std::string(platform::kAppIdentifier) + ".png");
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return std::nullopt;
  if (!g_file_set_contents(file.c_str(), png->data.data(), static_cast<gssize>(png->data.size()), nullptr)) {
    return std::nullopt;
  }
  return file;
}

IndicatorTray::IndicatorTray() = default;

IndicatorTray::~IndicatorTray() {
  if (indicator_) g_object_unref(indicator_);
  if (menu_) g_object_unref(menu_);
}

platform::Status IndicatorTray::build(const platform::TraySpec& spec) {
  if (indicator_) return platform::Status::failure("the tray is already built");
  on_item_ = spec.on_item;

  GtkWidget* menu = gtk_menu_new();
  if (!menu) return platform::Status::failure("cannot create the tray menu");
  g_object_ref_sink(menu);
  GtkWidget* status_line = gtk_menu_item_new_with_label("");
  gtk_widget_set_sensitive(status_line, FALSE);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), status_line);
  std::vector<platform::TrayItem> items{{platform::kTrayOfferId, ""}};
  items.insert(items.end(), spec.items.begin(), spec.items.end());
  GtkWidget* offer = nullptr;
  for (const auto& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    if (!entry) {
      g_object_unref(menu);
      return platform::Status::failure("cannot create the tray item " + item.id);
    }
    g_object_set_data_full(G_OBJECT(entry), kItemId, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate), &on_item_);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    if (!offer) offer = entry;
  }
  gtk_widget_show_all(menu);
  gtk_widget_hide(status_line);
  gtk_widget_hide(offer);

  // An icon file is served through a theme path of its own folder, which
  // StatusNotifier hosts understand; without one the program's built-in icon
  // is written out for it.
  std::string icon_name;
  std::string theme_path;
  auto icon = spec.icon ? spec.icon : builtin_icon_file();
  if (icon) {
    icon_name = icon->stem().string();
    theme_path = icon->parent_path().string();
  }
  AppIndicator* indicator = app_indicator_new(platform::kAppIdentifier, icon_name.c_str(),
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) {
    g_object_unref(menu);
    return platform::Status::failure("cannot create the tray icon");
  }
  if (!theme_path.empty()) app_indicator_set_icon_theme_path(indicator, theme_path.c_str());
  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);

  indicator_ = indicator;
  menu_ = menu;
  status_line_ = status_line;
  offer_ = offer;
  return platform::Status::success();
}

platform::Status IndicatorTray::set_status(const std::string& label, const std::string& line) {
  if (!indicator_) return platform::Status::failure("the tray is not built");
  app_indicator_set_label(indicator_, label.c_str(), "000");
  gtk_menu_item_set_label(GTK_MENU_ITEM(status_line_), line.c_str());
  gtk_widget_set_visible(status_line_, !line.empty());
  return platform::Status::success();
}

platform::Status IndicatorTray::set_offer(const std::string& label) {
  if (!indicator_) return platform::Status::failure("the tray is not built");
  gtk_menu_item_set_label(GTK_MENU_ITEM(offer_), label.c_str());
  gtk_widget_set_visible(offer_, !label.empty());
  return platform::Status::success();
}

}  // namespace qlet::gtk
