// The host program: its configuration, start-up steps and handlers.
#pragma once

#include <string>
#include <vector>

#include "app.h"
#include "bridge.h"
#include "capture_draft.h"
#include "clipboard_capture.h"
#include "journal.h"

namespace qlet {

// What the command line asks for.
struct StartOptions {
  // Started at login (autostart::kBackgroundFlag): no window until the user
  // opens one from the tray or the shortcut.
  bool background = false;
};
// The arguments after the program's name; an unknown one is an error.
platform::Result<StartOptions> parse_start_options(const std::vector<std::string>& args);

// The window set and identity the shell builds; in the background the main
// window is built hidden.
platform::AppConfig app_config(const StartOptions& options = {});

// Content-Security-Policy for the embedded pages: only their own files, plus
// the service (requests, images) and the captcha script's origin when set.
std::string content_security_policy(const std::string& service_base_url, const std::string& captcha_script_url);

// "scheme://host[:port]" of an absolute URL; empty when it has none.
std::string url_origin(const std::string& url);

// QLET_SMOKE_HOTKEY when it is set and valid text, otherwise the default.
std::string startup_shortcut();

// The shortcut a "qlet:hotkey-changed" payload asks for: the JSON string it
// holds, otherwise the default.
std::string hotkey_from_payload(const std::string& payload_json);

// The running program over one shell: owns the bridge and hands the shell
// its handlers.
class Host {
 public:
  explicit Host(platform::Shell& shell);
  platform::Handlers handlers();
  App& app() { return app_; }

 private:
  void setup();
  void close_requested(const std::string& label);
  void reopen(bool any_visible);
  std::optional<platform::Result<std::string>> command(const std::string& name, const std::string& args_json);

  Bridge bridge_;
  App app_;
  ClipboardCapture clipboard_capture_{app_};
  std::unique_ptr<CaptureJournal> journal_;  // none without a data folder
  std::unique_ptr<CaptureDraft> draft_;      // likewise
};

// Builds the program on `shell` with the command line's arguments and runs
// it; returns the exit status (2 for a command line it does not know).
int run(platform::Shell& shell, const std::vector<std::string>& args = {});

}  // namespace qlet
