#include "capture.h"

#include <string>

#include "bridge.h"
#include "capture_pos.h"
#include "capture_settings.h"
#include "focus.h"
#include "log.h"
#include "protocol.h"

namespace qlet {

std::atomic<bool> MAIN_TEMP_HIDDEN{false};
std::atomic<bool> MAIN_HIDDEN_AT_SHOW{false};
std::atomic<bool> PENDING_MAIN_RESTORE{false};

namespace {

const char* text_of(bool b) { return b ? "true" : "false"; }

// The host-side hide, shared by the toggle and the page's close request.
// Window failures are dropped: every step runs whatever the one before did.
void hide_capture(App& app, platform::Window& capture) {
  // Keys still held for a card that goes away belong to the application the
  // focus goes back to.
  capture.release_keys();
  capture_pos::save(app);
  capture.set_visible_on_all_workspaces(false);
  focus::restore(app);
  capture.hide();
}

void show_capture(App& app, platform::Window& capture) {
  // From the shortcut's press until the card's editing area has the focus,
  // typing goes nowhere else (see capture_ready).
  capture.hold_keys();
  // A card shown before its page has loaded: the page focuses its editing
  // area as soon as it is drawn, and the held keys wait for that.
  capture.load_page();
  platform::Window* main = app.shell.window(kMainLabel);
  bool main_hidden = false;
  if (main) {
    auto visible = main->is_visible();
    main_hidden = visible.ok() && !*visible.value;
  }
  MAIN_HIDDEN_AT_SHOW = main_hidden;

  focus::remember(app);

  // A main window that is open but covered by another application would be
  // dragged in front with the capture card where focusing one window raises
  // them all; keep it out of the way there. Elsewhere it stays where it is
  // (buried, or minimized) and only the flag records the case.
  if (!main_hidden && main && !focus::self_frontmost()) {
    app_log("capture show: temp-hide buried main");
    if (app.shell.focus_raises_all_windows()) main->hide();
    MAIN_TEMP_HIDDEN = true;
  }

  app_log(std::string("capture show (main_hidden=") + text_of(main_hidden) +
          ", temp_hide=" + text_of(MAIN_TEMP_HIDDEN.load()) + ")");

  capture.set_visible_on_all_workspaces(true);
  capture.show();
  capture.focus();
  app.bridge.emit(protocol::event::kCaptureShown, "null");
}

}  // namespace

void toggle_capture(App& app) {
  platform::Window* capture = app.shell.window(kCaptureLabel);
  if (!capture) return;
  auto visible = capture->is_visible();
  if (visible.ok() && *visible.value) {
    hide_capture(app, *capture);
    guard_main_window(app);
  } else if (auto listed = blocked_frontmost(app.shell.workspace())) {
    app_log("[blocklist] capture not shown: " + *listed + " is frontmost");
  } else {
    show_capture(app, *capture);
  }
}

void guard_main_window(App& app) {
  if (MAIN_TEMP_HIDDEN.exchange(false)) {
    PENDING_MAIN_RESTORE = true;
    app_log("guard: keep main hidden, restore on next app open");
  }
  if (!MAIN_HIDDEN_AT_SHOW) return;
  platform::Window* main = app.shell.window(kMainLabel);
  if (!main) return;
  auto visible = main->is_visible();
  if (visible.ok() && *visible.value) {
    app_log("guard: main was raised while capture shown -> re-hide");
    main->hide();
  }
}

void show_main(App& app) {
  PENDING_MAIN_RESTORE = false;
  platform::Window* main = app.shell.window(kMainLabel);
  if (!main) return;
  main->show();
  main->unminimize();
  main->focus();
}

void capture_ready(App& app) {
  if (platform::Window* capture = app.shell.window(kCaptureLabel)) capture->release_keys_when_focused();
}

void main_drawn(App& app) {
  if (platform::Window* capture = app.shell.window(kCaptureLabel)) capture->load_page();
}

void hide_capture_from_page(App& app) {
  if (platform::Window* capture = app.shell.window(kCaptureLabel)) hide_capture(app, *capture);
  guard_main_window(app);
}

}  // namespace qlet
