// The shortcut text parser and the registration of the capture shortcut.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "behaviour_fixture.h"

namespace qlet::testing {
namespace {

using platform::Shortcut;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kCtrl = platform::kModCtrl;
constexpr uint32_t kSuper = platform::kModSuper;
constexpr uint32_t kAlt = platform::kModAlt;
constexpr uint32_t kShift = platform::kModShift;

const Shortcut kDefault{kSuper | kShift, "Space"};

struct ParseCase {
  const char* text;
  std::optional<Shortcut> expected;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << '"' << c.text << '"'; }

const ParseCase kParseCases[] = {
    {"Cmd+Shift+Space", kDefault},
    {"cmd+shift+space", kDefault},
    {"COMMAND+SHIFT+SPACE", kDefault},
    {"Super+Shift+Space", kDefault},
    {"Ctrl+Alt+Delete", Shortcut{kCtrl | kAlt, "Delete"}},
    {"Control+Option+KeyK", Shortcut{kCtrl | kAlt, "KeyK"}},
    {"ctrl+keyk", Shortcut{kCtrl, "KeyK"}},
    {"Ctrl+k", Shortcut{kCtrl, "KeyK"}},
    // Command-or-Control means Control off macOS.
    {"CmdOrCtrl+Shift+Digit1", Shortcut{kCtrl | kShift, "Digit1"}},
    {"CommandOrControl+1", Shortcut{kCtrl, "Digit1"}},
    {"CmdOrControl+A", Shortcut{kCtrl, "KeyA"}},
    {"CommandOrCtrl+F13", Shortcut{kCtrl, "F13"}},
    {"F6", Shortcut{0, "F6"}},
    {"f24", Shortcut{0, "F24"}},
    {"Escape", Shortcut{0, "Escape"}},
    {"Esc", Shortcut{0, "Escape"}},
    {"Ctrl+Return", Shortcut{kCtrl, "Enter"}},
    {"Alt+Up", Shortcut{kAlt, "ArrowUp"}},
    {"Alt+arrowleft", Shortcut{kAlt, "ArrowLeft"}},
    {"Numpad7", Shortcut{0, "Numpad7"}},
    {"Ctrl+NumpadAdd", Shortcut{kCtrl, "NumpadAdd"}},
    {"Shift+Shift+K", Shortcut{kShift, "KeyK"}},
    {"Ctrl+Minus", Shortcut{kCtrl, "Minus"}},
    // Shifted characters name the key that makes them on a US layout.
    {"Shift+!", Shortcut{kShift, "Digit1"}},
    {"Ctrl+Shift+?", Shortcut{kCtrl | kShift, "Slash"}},
    {"Ctrl+Shift+)", Shortcut{kCtrl | kShift, "Digit0"}},
    // A trailing "++" is the "+" key.
    {"Ctrl+Shift++", Shortcut{kCtrl | kShift, "Equal"}},
    {"+", Shortcut{0, "Equal"}},
    // Unparseable.
    {"", std::nullopt},
    {"Shift", std::nullopt},
    {"Cmd+Shift", std::nullopt},
    {"Cmd+Shift+", std::nullopt},
    {"+K", std::nullopt},
    {"++", std::nullopt},
    {"Ctrl++K", std::nullopt},
    {"K+Ctrl", std::nullopt},
    {"Ctrl+K+J", std::nullopt},
    {"Hyper+K", std::nullopt},
    {"Meta+K", std::nullopt},
    {"Ctrl+Foo", std::nullopt},
    {"Ctrl+F25", std::nullopt},
    {"F0", std::nullopt},
    {"F01", std::nullopt},
    {"Ctrl+Digit10", std::nullopt},
    {"Ctrl+Dead", std::nullopt},
    {"Ctrl+Unidentified", std::nullopt},
    {"Ctrl+\xC3\xA9", std::nullopt},
    {"Ctrl + K", std::nullopt},
    {" Ctrl+K", std::nullopt},
};

class ParseShortcut : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseShortcut, GivesTheCombinationOrNothing) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(parse_shortcut(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Shortcut, ParseShortcut, ::testing::ValuesIn(kParseCases));

// Every combination text the settings screen can produce: modifiers in the
// order Ctrl, Cmd, Alt, Shift, then "Space", an upper-case character or the
// browser's key name.
struct KeyCase {
  const char* key;
  const char* code;
};

const KeyCase kSettingKeys[] = {
    {"Space", "Space"},         {"A", "KeyA"},
    {"K", "KeyK"},              {"Z", "KeyZ"},
    {"0", "Digit0"},            {"9", "Digit9"},
    {"-", "Minus"},             {"=", "Equal"},
    {"[", "BracketLeft"},       {"]", "BracketRight"},
    {"\\", "Backslash"},        {";", "Semicolon"},
    {"'", "Quote"},             {",", "Comma"},
    {".", "Period"},            {"/", "Slash"},
    {"`", "Backquote"},         {"!", "Digit1"},
    {"@", "Digit2"},            {"#", "Digit3"},
    {"$", "Digit4"},            {"%", "Digit5"},
    {"^", "Digit6"},            {"&", "Digit7"},
    {"*", "Digit8"},            {"(", "Digit9"},
    {"_", "Minus"},             {"+", "Equal"},
    {"{", "BracketLeft"},       {"}", "BracketRight"},
    {"|", "Backslash"},         {":", "Semicolon"},
    {"\"", "Quote"},            {"<", "Comma"},
    {">", "Period"},            {"?", "Slash"},
    {"~", "Backquote"},         {"Enter", "Enter"},
    {"Escape", "Escape"},       {"Tab", "Tab"},
    {"Backspace", "Backspace"}, {"Delete", "Delete"},
    {"Insert", "Insert"},       {"Home", "Home"},
    {"End", "End"},             {"PageUp", "PageUp"},
    {"PageDown", "PageDown"},   {"ArrowUp", "ArrowUp"},
    {"ArrowDown", "ArrowDown"}, {"ArrowLeft", "ArrowLeft"},
    {"ArrowRight", "ArrowRight"}, {"F1", "F1"},
    {"F5", "F5"},               {"F12", "F12"},
    {"F13", "F13"},             {"F24", "F24"},
    {"ContextMenu", "ContextMenu"}, {"PrintScreen", "PrintScreen"},
    {"ScrollLock", "ScrollLock"},   {"Pause", "Pause"},
    {"AudioVolumeUp", "AudioVolumeUp"}, {"MediaPlayPause", "MediaPlayPause"},
};

TEST(ShortcutSettingTexts, EveryProducibleTextParses) {
  static const std::pair<const char*, uint32_t> kOrder[] = {
      {"Ctrl", kCtrl}, {"Cmd", kSuper}, {"Alt", kAlt}, {"Shift", kShift}};
  for (unsigned subset = 0; subset < 16; ++subset) {
    std::string prefix;
    uint32_t modifiers = 0;
    for (unsigned i = 0; i < 4; ++i) {
      if (subset & (1u << i)) {
        prefix += std::string(kOrder[i].first) + "+";
        modifiers |= kOrder[i].second;
      }
    }
    for (const auto& key : kSettingKeys) {
      const std::string text = prefix + key.key;
      EXPECT_EQ(parse_shortcut(text), (Shortcut{modifiers, key.code})) << text;
    }
  }
}

class RegisterShortcut : public HostTest {};

struct RegisterCase {
  const char* text;
  Shortcut registered;
};

TEST_F(RegisterShortcut, RegistersTheParsedTextOrTheDefaultAndLogsTheCallersText) {
  const RegisterCase cases[] = {
      {"Ctrl+Alt+K", {kCtrl | kAlt, "KeyK"}},
      {"Cmd+Shift+Space", kDefault},
      {"", kDefault},
      {"Shift", kDefault},
      {"Ctrl+Foo", kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    clear_log();
    shell().calls.clear();
    register_shortcut(app(), c.text);
    EXPECT_THAT(shell().shortcuts_impl.registered, ElementsAre(c.registered));
    EXPECT_EQ(shell().calls.front(), "shortcuts.unregister_all");
    EXPECT_THAT(log(), ElementsAre("[hotkey] '" + std::string(c.text) + "' registered"));
  }
}

TEST_F(RegisterShortcut, KeyDownTogglesAndKeyUpDoesNothing) {
  register_shortcut(app(), "Ctrl+Alt+K");
  const Shortcut combo{kCtrl | kAlt, "KeyK"};
  auto& keys = shell().shortcuts_impl;

  ASSERT_TRUE(keys.press(combo));
  EXPECT_TRUE(capture().visible);
  shell().calls.clear();
  ASSERT_TRUE(keys.release(combo));
  EXPECT_THAT(shell().calls, IsEmpty());
  EXPECT_TRUE(capture().visible);

  keys.press(combo);
  keys.release(combo);
  EXPECT_FALSE(capture().visible);
}

TEST_F(RegisterShortcut, SameCombinationTwiceReplacesItAndStillTogglesOnce) {
  register_shortcut(app(), "Ctrl+K");
  register_shortcut(app(), "Ctrl+K");
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+K' registered", "[hotkey] 'Ctrl+K' registered"));
  EXPECT_EQ(shell().shortcuts_impl.registered.size(), 1u);
  shell().shortcuts_impl.press({kCtrl, "KeyK"});
  EXPECT_TRUE(capture().visible);
}

TEST_F(RegisterShortcut, RefusedCombinationLeavesNoShortcutUntilAFreeOneWorks) {
  auto& keys = shell().shortcuts_impl;
  keys.refuse_with = "Ctrl+K is already taken by another application";
  register_shortcut(app(), "Ctrl+K");
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+K' register FAILED: Ctrl+K is already taken by another "
                                 "application"));
  EXPECT_THAT(keys.registered, IsEmpty());
  EXPECT_FALSE(keys.press(kDefault));
  EXPECT_FALSE(keys.press({kCtrl, "KeyK"}));

  // The tray still opens the capture window.
  world().choose("show_capture");
  EXPECT_TRUE(capture().visible);

  keys.refuse_with.clear();
  register_shortcut(app(), "Ctrl+J");
  EXPECT_TRUE(keys.press({kCtrl, "KeyJ"}));
  EXPECT_FALSE(capture().visible);
}

// What the pages hear after each registration: the status events they got.
std::vector<nlohmann::json> statuses(fake::FakeShell& shell) {
  std::vector<nlohmann::json> found;
  for (const auto& text : shell.pages_impl.delivered[kMainLabel]) {
    auto message = nlohmann::json::parse(text);
    if (message["event"] == "qlet:hotkey-status") found.push_back(message["payload"]);
  }
  return found;
}

TEST_F(RegisterShortcut, ARefusedCombinationKeepsTheOneInForceAndThePagesAreTold) {
  auto& keys = shell().shortcuts_impl;
  register_shortcut(app(), "Ctrl+J");
  keys.refuse_code = {{"KeyK", platform::kShortcutTaken}, {"F13", std::string(platform::kShortcutNoKey) + "F13"},
                      {"F14", "BadValue"}};
  struct Case {
    const char* text;
    const char* reason;
  };
  for (const Case& c : {Case{"Ctrl+K", "taken"}, Case{"F13", "no-key"}, Case{"Shift+F14", "other"}}) {
    SCOPED_TRACE(c.text);
    clear_log();
    shell().pages_impl.delivered.clear();
    register_shortcut(app(), c.text);
    EXPECT_EQ(log().at(1), "[hotkey] 'Ctrl+J' kept");
    EXPECT_THAT(keys.registered, ElementsAre(Shortcut{kCtrl, "KeyJ"}));
    EXPECT_THAT(statuses(shell()),
                ElementsAre(nlohmann::json{{"text", c.text}, {"ok", false}, {"reason", c.reason}, {"active", "Ctrl+J"},
                                           {"pending", false}, {"trigger", ""}, {"service", "x11"}}));
  }
  EXPECT_TRUE(keys.press({kCtrl, "KeyJ"}));
  EXPECT_TRUE(capture().visible);

  shell().pages_impl.delivered.clear();
  register_shortcut(app(), "F6");
  EXPECT_THAT(statuses(shell()),
              ElementsAre(nlohmann::json{{"text", "F6"}, {"ok", true}, {"reason", ""}, {"active", "F6"},
                                         {"pending", false}, {"trigger", ""}, {"service", "x11"}}));
}

TEST_F(RegisterShortcut, RecordingANewCombinationRestsTheShortcutUntilTheNextChange) {
  auto send = [&](const char* event, const std::string& payload_json) {
    nlohmann::json message = {{"kind", "emit"}, {"event", event}, {"payload", payload_json}};
    shell().page_sends(kMainLabel, message.dump());
  };
  send("qlet:hotkey-recording", "true");
  EXPECT_THAT(shell().shortcuts_impl.registered, IsEmpty());
  EXPECT_FALSE(shell().shortcuts_impl.press(kDefault));
  send("qlet:hotkey-changed", R"("Cmd+Shift+Space")");
  EXPECT_THAT(shell().shortcuts_impl.registered, ElementsAre(kDefault));
}

TEST_F(RegisterShortcut, HotkeyChangedEventRegistersItsStringOrTheDefault) {
  auto send = [&](const std::string& payload_json) {
    nlohmann::json message = {{"kind", "emit"}, {"event", "qlet:hotkey-changed"}, {"payload", payload_json}};
    shell().page_sends(kMainLabel, message.dump());
  };
  send(R"( "Ctrl+Shift+K" )");
  EXPECT_THAT(shell().shortcuts_impl.registered, ElementsAre(Shortcut{kCtrl | kShift, "KeyK"}));
  send("42");
  EXPECT_THAT(shell().shortcuts_impl.registered, ElementsAre(kDefault));
  EXPECT_THAT(log(), ElementsAre("[hotkey] 'Ctrl+Shift+K' registered", "[hotkey] 'Cmd+Shift+Space' registered"));
}

}  // namespace
}  // namespace qlet::testing
