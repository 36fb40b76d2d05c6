#include "lib.h"

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app_icon.h"
#include "autostart.h"
#include "capture.h"
#include "capture_pos.h"
#include "capture_settings.h"
#include "clipboard.h"
#include "download.h"
#include "log.h"
#include "shortcut.h"
#include "platform/xdg.h"
#include "protocol.h"
#include "smoke.h"
#include "tray.h"
#include "utf8.h"

namespace qlet {

platform::Result<StartOptions> parse_start_options(const std::vector<std::string>& args) {
  StartOptions options;
  for (const auto& arg : args) {
    if (arg == autostart::kBackgroundFlag) {
      options.background = true;
    } else {
      return platform::Result<StartOptions>::failure("unknown argument '" + arg + "'");
    }
  }
  return platform::Result<StartOptions>::success(options);
}

platform::AppConfig app_config(const StartOptions& options) {
  platform::WindowSpec main_window{
      .label = kMainLabel,
      .page = "index.html",
      .title = "Quillet",
      .width = 1080,
      .height = 780,
      .min_size = std::make_pair(900, 600),
      .visible_at_start = !options.background,
  };
  platform::WindowSpec capture_window{
      .label = kCaptureLabel,
      .page = "index.html?capture=1",
      .title = "",
      .width = 560,
      .height = 200,
      .visible_at_start = false,
      .resizable = false,
      .decorations = false,
      .always_on_top = true,
      .skip_taskbar = true,
      // Without a main window on screen there is no first frame to wait for.
      .load_page_within = options.background ? std::nullopt : std::optional(kCapturePageWithin),
  };
  return platform::AppConfig{
      .identifier = platform::kAppIdentifier,
      .product_name = "Quillet",
      .version = "0.6.14",
      .windows = {main_window, capture_window},
      .icon = app_icon(),
      .content_security_policy = content_security_policy(QLET_SERVICE_BASE_URL, QLET_CAPTCHA_SCRIPT_URL),
  };
}

std::string url_origin(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos || scheme_end == 0) return "";
  auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  std::string origin = url.substr(0, authority_end);
  if (origin.size() == scheme_end + 3) return "";
  // Characters that would end or extend a CSP source expression.
  if (origin.find_first_of(" ;,'\"\t\r\n") != std::string::npos) return "";
  return origin;
}

std::string content_security_policy(const std::string& service_base_url, const std::string& captcha_script_url) {
  std::string service = url_origin(service_base_url);
  // Without a configured captcha script the sign-in screen loads the
  // service's own stand-in; allow exactly that file, not the whole origin.
  std::string captcha = captcha_script_url.empty()
                            ? (service.empty() ? "" : service + "/dev/captcha.js")
                            : url_origin(captcha_script_url);
  auto with = [](std::string sources, const std::string& extra) {
    return extra.empty() ? sources : sources + " " + extra;
  };
  return "default-src 'self'; "
         "script-src " + with("'self'", captcha) + "; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src " + with("'self' data: blob:", service) + "; "
         "font-src 'self'; "
         "connect-src " + with("'self'", service) + "; "
         "media-src 'self' blob:; "
         "object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'; worker-src 'none'";
}

std::string startup_shortcut() {
  const char* smoke = std::getenv("QLET_SMOKE_HOTKEY");
  return smoke && is_utf8(smoke) ? smoke : kDefaultShortcut;
}

std::string hotkey_from_payload(const std::string& payload_json) {
  auto value = nlohmann::json::parse(payload_json, nullptr, /*allow_exceptions=*/false);
  if (value.is_string()) return value.get<std::string>();
  return kDefaultShortcut;
}

Host::Host(platform::Shell& shell) : bridge_(shell), app_{shell, bridge_} {
  bridge_.set_command_handler(
      [this](const std::string& name, const std::string& args_json) { return command(name, args_json); });
}

platform::Handlers Host::handlers() {
  return platform::Handlers{
      .setup = [this] { setup(); },
      .close_requested = [this](const std::string& label) { close_requested(label); },
      .reopen = [this](bool any_visible) { reopen(any_visible); },
      .page_message = [this](const std::string& label, const std::string& json) {
        bridge_.on_page_message(label, json);
      },
      .file_drop = [this](const std::string& label, const platform::FileDrop& drop) {
        bridge_.deliver_drop(label, drop);
      },
      .download_destination = [this](const std::string& label, const std::string& suggested) {
        return download_destination(app_, label, suggested);
      },
      .download_finished = [this](const std::string& label, const platform::DownloadOutcome& outcome) {
        download_finished(app_, label, outcome);
      },
  };
}

void Host::setup() {
  if (auto dir = app_.shell.data_dir()) {
    journal_ = std::make_unique<CaptureJournal>(*dir);
    draft_ = std::make_unique<CaptureDraft>(*dir);
  }
  spike_boot_probes(app_);
  capture_pos::restore(app_);
  if (auto tray = build_tray(app_, [this] { clipboard_capture_.take_offer(); }); !tray.ok()) {
    std::cerr << "quillet: cannot build the tray: " << tray.error << "\n";
    app_.shell.exit(1);
    return;
  }
  log_shortcut_service(app_);
  register_shortcut(app_, startup_shortcut());
  bridge_.listen(protocol::event::kHotkeyChanged, [this](const std::string& payload) {
    register_shortcut(app_, hotkey_from_payload(payload));
  });
  bridge_.listen(protocol::event::kHotkeyRecording, [this](const std::string&) { pause_shortcut(app_); });
  bridge_.listen(protocol::event::kCaptureClosed, [this](const std::string&) {
    app_.shell.post([this] { hide_capture_from_page(app_); });
  });
  bridge_.listen(protocol::event::kUnsentCount, [this](const std::string& payload) {
    auto count = nlohmann::json::parse(payload, nullptr, /*allow_exceptions=*/false);
    const int n = count.is_number_integer() ? count.get<int>() : 0;
    app_.shell.post([this, n] { show_unsent(app_, n); });
  });
  bridge_.listen(protocol::event::kCaptureReady, [this](const std::string&) {
    app_.shell.post([this] { capture_ready(app_); });
  });
  bridge_.listen(protocol::event::kMainDrawn, [this](const std::string&) {
    app_.shell.post([this] { main_drawn(app_); });
  });
  bridge_.listen(protocol::event::kCaptureSettings, [this](const std::string& payload) {
    auto settings = parse_capture_settings(payload);
    if (!settings) {
      app_log("[settings] capture settings ignored: not {clipboard, blocklist}");
      return;
    }
    app_log("[settings] capture settings: clipboard=" + std::string(clipboard_mode_name(settings->clipboard)) + ", " +
            std::to_string(settings->blocklist.size()) + " listed");
    set_capture_settings(std::move(*settings));
    app_.shell.post([this] { clipboard_capture_.settings_changed(); });
  });
  clipboard_capture_.start();
}

void Host::close_requested(const std::string& label) {
  if (auto* window = app_.shell.window(label)) window->hide();
}

void Host::reopen(bool any_visible) {
  bool pending = PENDING_MAIN_RESTORE.load();
  if (!pending && any_visible) return;
  app_log(std::string("dock reopen (pending=") + (pending ? "true" : "false") +
          ", any_visible=" + (any_visible ? "true" : "false") + ") -> show main");
  show_main(app_);
}

std::optional<platform::Result<std::string>> Host::command(const std::string& name, const std::string& args_json) {
  if (journal_) {
    if (auto answer = journal_command(*journal_, name, args_json)) {
      // The journaled capture is the card's text sent: its draft goes in the same step, so
      // a kill right after the confirmation cannot bring the sent text back.
      if (name == protocol::command::kJournalCapture && answer->ok()) {
        if (auto cleared = draft_->clear(); !cleared.ok()) app_log("[capture] draft: " + cleared.error);
      }
      return answer;
    }
    if (auto answer = capture_draft_command(*draft_, name, args_json)) return answer;
  }
  if (auto answer = autostart::command(app_.shell, name, args_json)) return answer;
  if (name != protocol::command::kReadClipboardHtml) return std::nullopt;
  auto contents = read_clipboard_html(app_);
  if (!contents.ok()) return platform::Result<std::string>::failure(contents.error);
  return platform::Result<std::string>::success(clipboard_json(*contents.value));
}

int run(platform::Shell& shell, const std::vector<std::string>& args) {
  auto options = parse_start_options(args);
  if (!options.ok()) {
    std::cerr << "quillet: " << options.error << "\nusage: quillet [" << autostart::kBackgroundFlag << "]\n";
    return 2;
  }
  prepare_log_dir();
  if (options.value->background) app_log("[start] in the background: no window until the tray or the shortcut opens one");
  Host host(shell);
  return shell.run(app_config(*options.value), host.handlers());
}

}  // namespace qlet
