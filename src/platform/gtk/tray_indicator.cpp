#include "platform/gtk/tray_indicator.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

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
  for (const auto& item : spec.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
    if (!entry) {
      g_object_unref(menu);
      return platform::Status::failure("cannot create the tray item " + item.id);
    }
    g_object_set_data_full(G_OBJECT(entry), kItemId, g_strdup(item.id.c_str()), g_free);
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate), &on_item_);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);

  // An icon file is served through a theme path of its own folder, which
  // StatusNotifier hosts understand; without one the item has no image.
  std::string icon_name;
  std::string theme_path;
  if (spec.icon) {
    icon_name = spec.icon->stem().string();
    theme_path = spec.icon->parent_path().string();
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
  return platform::Status::success();
}

}  // namespace qlet::gtk
