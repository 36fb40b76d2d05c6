// Start at login against real files in a temporary tree: the system's entry
// (what the package installs), the user's override, and what the page is told.
#include "autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "behaviour_fixture.h"
#include "platform/xdg.h"

namespace qlet::testing {
namespace {

using json = nlohmann::json;

// An entry as the package installs it.
constexpr char kSystemEntry[] =
    "[Desktop Entry]\nType=Application\nName=Quillet\nExec=quillet --background\nIcon=com.quillet.app\n"
    "X-GNOME-Autostart-enabled=true\n";

std::optional<std::string> contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class AutostartTest : public HostTest {
 protected:
  AutostartTest() {
    shell().autostart_dirs_value = {user_dir(), {system_dir(), tmp_.path() / "etc2" / "autostart"}};
    shell().program_file_value = "/usr/bin/quillet";
  }
  fs::path user_dir() const { return tmp_.path() / "home-config" / "autostart"; }
  fs::path system_dir() const { return tmp_.path() / "etc" / "autostart"; }
  fs::path user_entry() const { return user_dir() / autostart::kEntryName; }
  void install_system_entry(const std::string& text = kSystemEntry) { write(system_dir() / autostart::kEntryName, text); }

  autostart::State read() {
    auto state = autostart::read(shell());
    EXPECT_TRUE(state.ok()) << state.error;
    return state.value.value_or(autostart::State{});
  }
  autostart::State set(bool on) {
    auto state = autostart::set(shell(), on);
    EXPECT_TRUE(state.ok()) << state.error;
    return state.value.value_or(autostart::State{});
  }
  json invoke(const std::string& command, const std::string& args) {
    shell().pages_impl.delivered.clear();
    shell().page_sends(kMainLabel, json{{"kind", "invoke"}, {"id", 7}, {"command", command}, {"args", args}}.dump());
    return json::parse(shell().pages_impl.delivered[kMainLabel].at(0));
  }
};

TEST_F(AutostartTest, InstalledEntryIsOnAndTheUsersOverrideTurnsItOffAndBack) {
  install_system_entry();
  EXPECT_EQ(read(), (autostart::State{.enabled = true, .system = true}));

  EXPECT_EQ(set(false), (autostart::State{.enabled = false, .system = true}));
  const auto override_text = contents(user_entry());
  ASSERT_TRUE(override_text);
  EXPECT_NE(override_text->find("\nHidden=true\n"), std::string::npos) << *override_text;
  EXPECT_EQ(contents(system_dir() / autostart::kEntryName), kSystemEntry) << "the package's file is left alone";

  EXPECT_EQ(set(true), (autostart::State{.enabled = true, .system = true}));
  EXPECT_FALSE(fs::exists(user_entry())) << "the override goes; the system's entry starts the program";
  EXPECT_EQ(log(), (std::vector<std::string>{"[autostart] off: wrote " + user_entry().string() + " (Hidden=true)",
                                             "[autostart] on: removed " + user_entry().string()}));
}

TEST_F(AutostartTest, WithoutASystemEntryTheUsersOwnEntryIsWrittenAndRemoved) {
  shell().program_file_value = "/home/r/src/quillet/build/quillet";
  EXPECT_EQ(read(), (autostart::State{.enabled = false, .system = false}));
  EXPECT_EQ(set(true), (autostart::State{.enabled = true, .system = false}));
  const auto text = contents(user_entry());
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\nExec=/home/r/src/quillet/build/quillet --background\n"), std::string::npos) << *text;
  EXPECT_EQ(text->find("Hidden"), std::string::npos) << *text;
  EXPECT_FALSE(fs::exists(user_dir() / (std::string(autostart::kEntryName) + ".partial")));

  EXPECT_EQ(set(false), (autostart::State{.enabled = false, .system = false}));
  EXPECT_FALSE(fs::exists(user_entry())) << "nothing to mask: no file is left behind";
  EXPECT_EQ(set(false), (autostart::State{.enabled = false, .system = false})) << "off twice is still off";
}

// The state is what a session reads at login, whoever wrote the files.
TEST_F(AutostartTest, ReadsTheEntryTheSessionWouldUse) {
  struct Case {
    const char* name;
    std::optional<std::string> system;
    std::optional<std::string> second_system;
    std::optional<std::string> user;
    autostart::State state;
  } cases[] = {
      {"nothing anywhere", {}, {}, {}, {false, false}},
      {"the package's entry", kSystemEntry, {}, {}, {true, true}},
      {"only in a later system folder", {}, kSystemEntry, {}, {true, true}},
      {"the first system folder wins", "[Desktop Entry]\nExec=quillet\nHidden=true\n", kSystemEntry, {}, {false, true}},
      {"GNOME's switch turned off by the user's tools", kSystemEntry, {}, "[Desktop Entry]\nExec=quillet\nX-GNOME-Autostart-enabled=false\n", {false, true}},
      {"the user's override", kSystemEntry, {}, "[Desktop Entry]\nExec=quillet\nHidden=true\n", {false, true}},
      {"a user entry without a command starts nothing", kSystemEntry, {}, "[Desktop Entry]\nName=Quillet\n", {false, true}},
      {"Hidden in another group counts for nothing", {}, {}, "[Desktop Entry]\nExec=quillet\n[Desktop Action x]\nHidden=true\n", {true, false}},
      {"spaces and comments", {}, {}, "# mine\n[Desktop Entry]\n  Exec = quillet --background \nHidden = false\n", {true, false}},
  };
  for (const auto& c : cases) {
    fs::remove_all(tmp_.path() / "etc");
    fs::remove_all(tmp_.path() / "etc2");
    fs::remove_all(user_dir());
    if (c.system) install_system_entry(*c.system);
    if (c.second_system) write(tmp_.path() / "etc2" / "autostart" / autostart::kEntryName, *c.second_system);
    if (c.user) write(user_entry(), *c.user);
    EXPECT_EQ(read(), c.state) << c.name;
  }
}

TEST_F(AutostartTest, TurnsOnOverASystemEntryThatIsSwitchedOff) {
  install_system_entry("[Desktop Entry]\nExec=quillet --background\nX-GNOME-Autostart-enabled=false\n");
  EXPECT_EQ(set(true), (autostart::State{.enabled = true, .system = true}));
  EXPECT_NE(contents(user_entry()).value_or("").find("Exec=/usr/bin/quillet --background"), std::string::npos);
}

TEST_F(AutostartTest, FailuresAreReportedAndLoggedAndChangeNothing) {
  install_system_entry();
  {
    // A file where the folder should be.
    write(tmp_.path() / "home-config" / "autostart", "not a folder");
    auto state = autostart::set(shell(), false);
    EXPECT_FALSE(state.ok());
    EXPECT_NE(state.error.find("cannot create"), std::string::npos) << state.error;
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].starts_with("[autostart] change FAILED: cannot create")) << log()[0];
    fs::remove(tmp_.path() / "home-config" / "autostart");
  }
  {
    shell().autostart_dirs_value.user.reset();
    EXPECT_EQ(read(), (autostart::State{.enabled = true, .system = true})) << "no home: the system's entry still tells";
    auto state = autostart::set(shell(), false);
    EXPECT_EQ(state.error, "no home folder for the user's autostart entry");
    shell().autostart_dirs_value.user = user_dir();
  }
  {
    shell().program_file_value.reset();
    fs::remove(system_dir() / autostart::kEntryName);
    EXPECT_EQ(autostart::set(shell(), true).error, "cannot tell where this program's file is");
    EXPECT_FALSE(fs::exists(user_entry()));
  }
  if (geteuid() != 0) {
    // A user folder that cannot be written: the switch stays where the files are.
    install_system_entry();
    fs::create_directories(user_dir());
    chmod(user_dir().c_str(), 0500);
    EXPECT_FALSE(autostart::set(shell(), false).ok());
    chmod(user_dir().c_str(), 0700);
    EXPECT_EQ(read(), (autostart::State{.enabled = true, .system = true}));
  }
}

TEST(AutostartExec, QuotesAndEscapesThePathAsDesktopEntriesRequire) {
  struct Case {
    const char* path;
    std::optional<std::string> exec;
  } cases[] = {
      {"/usr/bin/quillet", "/usr/bin/quillet --background"},
      {"/home/r/my apps/quillet", "\"/home/r/my apps/quillet\" --background"},
      {"/home/r/100%/quillet", "/home/r/100%%/quillet --background"},
      {"/home/r/$x/quillet", "\"/home/r/\\\\$x/quillet\" --background"},
      {"/home/r/a\\b/quillet", "\"/home/r/a\\\\\\\\b/quillet\" --background"},
      {"/home/r/\"q\"/quillet", "\"/home/r/\\\\\"q\\\\\"/quillet\" --background"},
      {"/home/r/笔记/quillet", "/home/r/笔记/quillet --background"},
      {"/home/r/a\nb/quillet", std::nullopt},
      {"/home/r/\xff/quillet", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart::exec_value(c.path), c.exec) << c.path;
}

TEST_F(AutostartTest, ThePageReadsAndSetsItThroughTheBridge) {
  install_system_entry();
  auto answer = invoke("read_autostart", "{}");
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["value"], (json{{"enabled", true}, {"system", true}}));

  answer = invoke("set_autostart", R"({"enabled":false})");
  EXPECT_EQ(answer["value"], (json{{"enabled", false}, {"system", true}}));
  EXPECT_TRUE(fs::exists(user_entry()));

  for (const char* bad : {"{}", R"({"enabled":"no"})", R"({"enabled":0})", "[true]"}) {
    answer = invoke("set_autostart", bad);
    EXPECT_EQ(answer["ok"], false) << bad;
    EXPECT_EQ(answer["error"], "set_autostart needs {\"enabled\": true or false}") << bad;
  }
  EXPECT_EQ(invoke("read_autostart", "{}")["value"]["enabled"], false) << "a refused request changed nothing";
}

TEST(AutostartDirs, TheUsersFolderAndEverySystemConfigurationFolder) {
  const char* old_home = getenv("XDG_CONFIG_HOME");
  const char* old_dirs = getenv("XDG_CONFIG_DIRS");
  setenv("XDG_CONFIG_HOME", "/home/r/.cfg", 1);
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(platform::xdg_user_autostart_dir(), fs::path("/home/r/.cfg/autostart"));
  EXPECT_EQ(platform::xdg_system_autostart_dirs(), (std::vector<fs::path>{"/etc/xdg/autostart"}));
  setenv("XDG_CONFIG_DIRS", "/opt/xdg:relative:/etc/xdg", 1);
  EXPECT_EQ(platform::xdg_system_autostart_dirs(), (std::vector<fs::path>{"/opt/xdg/autostart", "/etc/xdg/autostart"}));
  old_home ? setenv("XDG_CONFIG_HOME", old_home, 1) : unsetenv("XDG_CONFIG_HOME");
  old_dirs ? setenv("XDG_CONFIG_DIRS", old_dirs, 1) : unsetenv("XDG_CONFIG_DIRS");
}

TEST(StartOptions, BackgroundBuildsTheMainWindowHidden) {
  EXPECT_FALSE(parse_start_options({}).value->background);
  EXPECT_TRUE(parse_start_options({"--background"}).value->background);
  EXPECT_EQ(parse_start_options({"--background", "--bogus"}).error, "unknown argument '--bogus'");

  auto visible_at_start = [](const platform::AppConfig& config, const char* label) {
    for (const auto& w : config.windows) {
      if (w.label == label) return w.visible_at_start;
    }
    ADD_FAILURE() << label;
    return false;
  };
  EXPECT_TRUE(visible_at_start(app_config(), kMainLabel));
  EXPECT_FALSE(visible_at_start(app_config({.background = true}), kMainLabel));
  EXPECT_FALSE(visible_at_start(app_config({.background = true}), kCaptureLabel));
}

TEST(StartOptions, AnUnknownArgumentEndsTheProgramBeforeItBuildsAnything) {
  fake::FakeShell shell;
  EXPECT_EQ(run(shell, {"--nope"}), 2);
  EXPECT_TRUE(shell.calls.empty());
}

// Started at login: the tray and the shortcut are there, no window is.
TEST_F(AutostartTest, InTheBackgroundTheProgramRunsWithTheTrayAndTheShortcutOnly) {
  World background(app_config({.background = true}));
  EXPECT_FALSE(background.main().visible);
  EXPECT_FALSE(background.capture().visible);
  EXPECT_TRUE(background.shell.tray_impl.built.has_value());
  ASSERT_EQ(background.shell.shortcuts_impl.registered.size(), 1u);
  background.press();
  background.shell.drain();
  EXPECT_TRUE(background.capture().visible) << "the shortcut opens the card";
  EXPECT_FALSE(background.main().visible);
}

}  // namespace
}  // namespace qlet::testing
