#include "tray.h"

#include "app_icon.h"
#include "capture.h"

namespace qlet {

platform::Status build_tray(App& app, std::function<void()> take_offer) {
  platform::TraySpec spec;
  spec.tooltip = "Quillet";
  spec.icon = app_icon();
  spec.items = {
      {"show_capture", "显示速记窗"},
      {"open_main", "打开Quillet"},
      {"quit", "退出"},
  };
  spec.on_item = [&app, take_offer = std::move(take_offer)](const std::string& id) {
    if (id == platform::kTrayOfferId) {
      if (take_offer) take_offer();
    } else if (id == "show_capture") {
      toggle_capture(app);
    } else if (id == "open_main") {
      show_main(app);
    } else if (id == "quit") {
      app.shell.exit(0);
    }
  };
  return app.shell.tray().build(spec);
}

void show_unsent(App& app, int count) {
  if (count <= 0) {
    app.shell.tray().set_status("", "");
    return;
  }
  const std::string n = std::to_string(count);
  app.shell.tray().set_status(n, n + " 条还没送到服务器");
}

}  // namespace qlet
