// The shortcut where the desktop answers later (the GlobalShortcuts portal on
// Wayland) and the log and status lines that say which service carries it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "platform/session.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;
using platform::Shortcut;

std::vector<json> statuses(fake::FakeShell& shell) {
  std::vector<json> found;
  for (const auto& text : shell.pages_impl.delivered[kMainLabel]) {
    auto message = json::parse(text);
    if (message["event"] == "qlet:hotkey-status") found.push_back(message["payload"]);
  }
  return found;
}

json status(const char* text, bool ok, const char* reason, json active, bool pending, const char* trigger,
            const char* service) {
  return {{"text", text},       {"ok", ok},           {"reason", reason},  {"active", active},
          {"pending", pending}, {"trigger", trigger}, {"service", service}};
}

class PortalShortcut : public HostTest {
 protected:
  PortalShortcut() {
    keys().service_value = platform::ShortcutService::Portal;
    keys().answer_later = true;
    shell().pages_impl.delivered.clear();
  }
  fake::FakeShortcuts& keys() { return shell().shortcuts_impl; }
};

TEST_F(PortalShortcut, WaitsForTheDesktopThenRegistersWithTheKeysItShows) {
  register_shortcut(app(), "Ctrl+Alt+K");
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+Alt+K' waiting for the desktop to confirm"));
  EXPECT_THAT(statuses(shell()), ElementsAre(status("Ctrl+Alt+K", false, "", nullptr, true, "", "portal")));
  EXPECT_FALSE(keys().press({platform::kModCtrl | platform::kModAlt, "KeyK"})) << "nothing bound yet";

  shell().pages_impl.delivered.clear();
  clear_log();
  keys().answer({platform::Status::success(), "Ctrl+Alt+K"});
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+Alt+K' registered", "[hotkey] the desktop shows it as 'Ctrl+Alt+K'"));
  EXPECT_THAT(statuses(shell()),
              ElementsAre(status("Ctrl+Alt+K", true, "", "Ctrl+Alt+K", false, "Ctrl+Alt+K", "portal")));
  EXPECT_TRUE(keys().press({platform::kModCtrl | platform::kModAlt, "KeyK"}));
  EXPECT_TRUE(capture().visible);
}

TEST_F(PortalShortcut, ADeclinedBindingKeepsTheOneInForce) {
  register_shortcut(app(), "Ctrl+J");
  keys().answer({});
  shell().pages_impl.delivered.clear();
  clear_log();

  register_shortcut(app(), "Ctrl+K");
  keys().answer({platform::Status::failure(platform::kShortcutDeclined), {}});
  // The previous combination is bound again, and answered again.
  keys().answer({platform::Status::success(), "Ctrl+J"});
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+K' waiting for the desktop to confirm",
                                 std::string("[hotkey] 'Ctrl+K' register FAILED: ") + platform::kShortcutDeclined,
                                 "[hotkey] 'Ctrl+J' kept", "[hotkey] the desktop shows it as 'Ctrl+J'"));
  EXPECT_EQ(statuses(shell()).back(), status("Ctrl+K", false, "declined", "Ctrl+J", false, "Ctrl+J", "portal"));
}

TEST_F(PortalShortcut, AnAnswerToAReplacedRegistrationDoesNotCount) {
  register_shortcut(app(), "Ctrl+K");
  // The user records again before the desktop answered: the fake drops the
  // waiting registration as the portal closes its session.
  shell().page_sends(kMainLabel, R"({"kind":"emit","event":"qlet:hotkey-recording","payload":"true"})");
  keys().answer({});
  EXPECT_THAT(keys().registered, IsEmpty());
  clear_log();
  register_shortcut(app(), "Ctrl+L");
  keys().answer({});
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+L' waiting for the desktop to confirm", "[hotkey] 'Ctrl+L' registered"));
}

TEST_F(PortalShortcut, TheServiceIsLoggedAtStart) {
  struct Case {
    platform::ShortcutService service;
    const char* note;
    const char* line;
  } cases[] = {
      {platform::ShortcutService::X11, "", "[hotkey] X11 session: the shortcut is an X11 key grab"},
      {platform::ShortcutService::Portal, "",
       "[hotkey] Wayland session: the shortcut goes through the desktop's GlobalShortcuts portal"},
      {platform::ShortcutService::XWayland, "no GlobalShortcuts portal (no such name)",
       "[hotkey] Wayland session: no GlobalShortcuts portal (no such name); the X11 key grab through XWayland sees "
       "keys only while an X11 window has the keyboard"},
  };
  for (const auto& c : cases) {
    clear_log();
    keys().service_value = c.service;
    keys().service_note_value = c.note;
    log_shortcut_service(app());
    EXPECT_THAT(log(), ElementsAre(c.line));
  }
}

TEST(Session, WaylandWhenTheCompositorOrTheLoginManagerSaysSo) {
  struct Case {
    const char* wayland_display;
    const char* session_type;
    bool wayland;
  } cases[] = {
      {nullptr, nullptr, false}, {"", "x11", false},         {"wayland-0", nullptr, true},
      {nullptr, "wayland", true}, {"", "tty", false},         {"wayland-1", "x11", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_wayland_session(c.wayland_display, c.session_type), c.wayland);
}

}  // namespace
}  // namespace qlet::testing
