// The Linux desktop shell: GtkApplication (one instance per user session),
// the windows with their web views, and the X11 services.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>

#include "platform/gtk/gtk_clipboard.h"
#include "platform/gtk/shortcuts_portal.h"
#include "platform/gtk/shortcuts_x11.h"
#include "platform/gtk/test_hooks.h"
#include "platform/gtk/tray_indicator.h"
#include "platform/gtk/web_pages.h"
#include "platform/gtk/web_window.h"
#include "platform/gtk/workspace_ewmh.h"
#include "platform/shell.h"

namespace qlet::gtk {

class GtkShell : public platform::Shell {
 public:
  GtkShell();
  ~GtkShell() override;

  int run(const platform::AppConfig& config, platform::Handlers handlers) override;
  void exit(int status) override;
  void post(std::function<void()> work) override;

  platform::Window* window(const std::string& label) override;
  bool focus_raises_all_windows() const override { return false; }
  platform::Result<std::vector<platform::Monitor>> monitors() override;
  std::optional<std::filesystem::path> config_dir() override;
  std::optional<std::filesystem::path> download_dir() override;
  std::optional<std::filesystem::path> data_dir() override;
  platform::AutostartDirs autostart_dirs() override;
  std::optional<std::filesystem::path> program_file() override;

  platform::GlobalShortcuts& shortcuts() override { return *shortcuts_; }
  platform::Tray& tray() override { return *tray_; }
  platform::Clipboard& clipboard() override { return clipboard_; }
  platform::Workspace& workspace() override { return *workspace_; }
  platform::Pages& pages() override { return *pages_; }

 private:
  static void on_activate(GtkApplication* app, gpointer self);
  // First activation: builds everything and runs the setup handler.
  platform::Status start();
  void install_accelerators();
  void give_unlisted_windows_small_icon(const std::filesystem::path& icon);
  std::vector<unsigned long> own_toplevels() const;

  const platform::AppConfig* config_ = nullptr;
  platform::Handlers handlers_;
  GtkApplication* app_ = nullptr;
  bool started_ = false;
  std::optional<int> exit_status_;

  std::unique_ptr<WebPages> pages_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::unique_ptr<platform::GlobalShortcuts> shortcuts_;
  std::unique_ptr<IndicatorTray> tray_;
  std::unique_ptr<EwmhWorkspace> workspace_;
  GtkClipboardReader clipboard_;
  std::unique_ptr<TestHooks> hooks_;
};

}  // namespace qlet::gtk
