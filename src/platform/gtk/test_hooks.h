// Desktop-test hooks, on only when the environment sets QLET_TEST_HOOKS to a
// directory (a page cannot set it). The host watches that directory for
//   NAME.LABEL.js   a function body run in window LABEL's page (may await);
//                   its JSON result goes to NAME.out, an error to NAME.err
//   NAME.LABEL.op   one window operation: show, hide, focus, unminimize,
//                   stick, unstick; "ok" or the error goes to NAME.out
// Each request file is removed when taken; answers appear atomically.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/gtk/web_pages.h"

namespace qlet::gtk {

class TestHooks {
 public:
  TestHooks(std::string dir, WebPages& pages, std::function<platform::Window*(const std::string&)> window);
  ~TestHooks();

  // The directory from the environment; empty when the hooks are off.
  static std::string dir_from_env();

 private:
  static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self);
  void take_requests();
  void take(const std::string& file);
  void answer(const std::string& name, const std::string& ext, const std::string& text);

  std::string dir_;
  WebPages& pages_;
  std::function<platform::Window*(const std::string&)> window_;
  GFileMonitor* monitor_ = nullptr;
};

}  // namespace qlet::gtk
