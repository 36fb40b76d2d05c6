// The tray icon and its menu.
#include <gmock/gmock.h>

#include "app_icon.h"
#include "behaviour_fixture.h"
#include "tray.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

auto Item(const std::string& id, const std::string& label) {
  return ::testing::AllOf(Field(&platform::TrayItem::id, id), Field(&platform::TrayItem::label, label));
}

class Tray : public HostTest {};

TEST_F(Tray, HasTheTooltipTheIconAndThreeItemsInOrder) {
  const auto& spec = shell().tray_impl.built;
  ASSERT_TRUE(spec.has_value()) << "setup builds the tray";
  EXPECT_EQ(spec->tooltip, "Quillet");
  EXPECT_EQ(spec->icon, app_icon());
  EXPECT_THAT(spec->items, ElementsAre(Item("show_capture", "显示速记窗"), Item("open_main", "打开Quillet"),
                                       Item("quit", "退出")));
}

TEST_F(Tray, ItemsActOnTheirExactIdsOnly) {
  main().visible = false;
  for (const char* foreign : {"Show_capture", "show_capture ", "open-main", "QUIT", "", "close"}) {
    world().choose(foreign);
  }
  EXPECT_THAT(shell().calls, IsEmpty());
  EXPECT_EQ(shell().exit_status, std::nullopt);

  world().choose("open_main");
  EXPECT_TRUE(main().visible);
  world().choose("show_capture");
  EXPECT_TRUE(capture().visible);
  world().choose("show_capture");
  EXPECT_FALSE(capture().visible);
}

TEST_F(Tray, QuitEndsWithStatusZeroEvenWithTheCaptureShown) {
  world().choose("show_capture");
  shell().calls.clear();
  world().choose("quit");
  EXPECT_THAT(shell().calls, ElementsAre("shell.exit 0"));
  EXPECT_FALSE(fs::exists(config_dir() / "capture-pos.json"));
}

TEST_F(Tray, TellsHowManyCapturesTheServiceDoesNotHaveYet) {
  struct Case {
    const char* payload;
    const char* label;
    const char* line;
  };
  const Case cases[] = {
      {"3", "3", "3 条还没送到服务器"},
      {"1", "1", "1 条还没送到服务器"},
      {"0", "", ""},
      {"-2", "", ""},
      {"\"7\"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    shell().page_sends(kMainLabel, std::string(R"({"kind":"emit","event":"qlet:unsent-count","payload":")") +
                                       c.payload + "\"}");
    shell().drain();
    EXPECT_EQ(shell().tray_impl.label, c.label);
    EXPECT_EQ(shell().tray_impl.line, c.line);
  }
}

TEST_F(Tray, BuildFailureIsReturned) {
  shell().tray_impl.fail_with = "no status area";
  EXPECT_EQ(build_tray(app()).error, "no status area");
}

TEST(TraySetup, BuildFailureEndsStartUp) {
  fake::FakeShell shell;
  shell.tray_impl.fail_with = "no status area";
  Host host(shell);
  shell.start(app_config(), host.handlers());
  EXPECT_NE(shell.exit_status.value_or(0), 0);
  EXPECT_THAT(shell.shortcuts_impl.registered, IsEmpty());
}

}  // namespace
}  // namespace qlet::testing
