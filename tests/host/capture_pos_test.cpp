// Remembering the capture window's position in capture-pos.json.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <optional>

#include "behaviour_fixture.h"
#include "capture_pos.h"

namespace qlet::testing {
namespace {

using platform::Monitor;
using platform::Position;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const Monitor kMain{0, 0, 1920, 1080};
const Monitor kRightOfMain{1920, 0, 1280, 1024};
const Monitor kLeftAbove{-1280, -200, 1280, 1024};

class CapturePos : public HostTest {
 protected:
  void write(const std::string& content) {
    fs::create_directories(config_dir());
    std::ofstream(config_dir() / "capture-pos.json", std::ios::binary) << content;
  }
  std::string stored() {
    std::ifstream in(config_dir() / "capture-pos.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> moves() {
    std::vector<std::string> out;
    for (const auto& call : shell().calls) {
      if (call.starts_with("capture.set_position")) out.push_back(call);
    }
    return out;
  }
};

struct RestoreCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  std::vector<Monitor> monitors;
  std::optional<Position> moved_to;
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

const RestoreCase kRestoreCases[] = {
    {"NoFile", std::nullopt, {kMain}, std::nullopt},
    {"StoredForm", R"({"x":812,"y":344})", {kMain}, Position{812, 344}},
    {"AnyJsonLayoutAndExtraMembers", " { \"y\" : 344 ,\n \"x\" : 812, \"w\": [1] }\n", {kMain}, Position{812, 344}},
    {"Fraction", R"({"x":812.0,"y":344})", {kMain}, std::nullopt},
    {"Exponent", R"({"x":812,"y":3.44e2})", {kMain}, std::nullopt},
    {"IntegralExponent", R"({"x":8E2,"y":344})", {kMain}, std::nullopt},
    {"String", R"({"x":"812","y":344})", {kMain}, std::nullopt},
    {"Null", R"({"x":null,"y":344})", {kMain}, std::nullopt},
    {"MissingMember", R"({"y":344})", {kMain}, std::nullopt},
    {"NotAnObject", "[812,344]", {kMain}, std::nullopt},
    {"Truncated", R"({"x":812,"y":34)", {kMain}, std::nullopt},
    {"Empty", "", {kMain}, std::nullopt},
    {"Garbage", "\xff\xfe not json", {kMain}, std::nullopt},
    {"BeyondThirtyTwoBits", R"({"x":4294967296,"y":0})", {kMain}, std::nullopt},
    {"BelowThirtyTwoBits", R"({"x":-2147483649,"y":0})", {kMain}, std::nullopt},
    {"BeyondSixtyFourBits", R"({"x":18446744073709551616,"y":0})", {kMain}, std::nullopt},
    {"LastPixelColumn", R"({"x":1919,"y":0})", {kMain}, Position{1919, 0}},
    {"OnePastTheRightEdge", R"({"x":1920,"y":0})", {kMain}, std::nullopt},
    {"OnePastTheRightEdgeOnTheNextMonitor", R"({"x":1920,"y":0})", {kMain, kRightOfMain}, Position{1920, 0}},
    {"LastPixelRow", R"({"x":0,"y":1079})", {kMain}, Position{0, 1079}},
    {"OnePastTheBottom", R"({"x":0,"y":1080})", {kMain}, std::nullopt},
    {"WindowReachingPastTheEdgeIsKept", R"({"x":1900,"y":1070})", {kMain}, Position{1900, 1070}},
    {"DisconnectedDisplay", R"({"x":2400,"y":300})", {kMain}, std::nullopt},
    {"NegativeOnADisplayLeftAndAbove", R"({"x":-1280,"y":-200})", {kMain, kLeftAbove}, Position{-1280, -200}},
    {"NegativeJustOffThatDisplay", R"({"x":-1281,"y":-200})", {kMain, kLeftAbove}, std::nullopt},
    {"NoMonitors", R"({"x":812,"y":344})", {}, std::nullopt},
};

class CapturePosRestore : public CapturePos, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(CapturePosRestore, MovesOnlyToAnIntegerPointOnAMonitor) {
  const RestoreCase& c = GetParam();
  if (c.file) write(*c.file);
  shell().monitor_list = c.monitors;
  capture_pos::restore(app());
  if (c.moved_to) {
    EXPECT_THAT(moves(), ElementsAre("capture.set_position " + std::to_string(c.moved_to->x) + "," +
                                     std::to_string(c.moved_to->y)));
  } else {
    EXPECT_THAT(moves(), IsEmpty());
  }
  EXPECT_THAT(log(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(CapturePos, CapturePosRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CapturePos, RestoreGivesUpWhenTheMonitorsAreUnknown) {
  write(R"({"x":812,"y":344})");
  shell().monitors_fail_with = "no display";
  capture_pos::restore(app());
  EXPECT_THAT(moves(), IsEmpty());
}

TEST_F(CapturePos, SaveWritesTheSeventeenCharacterForm) {
  capture().position = {812, 344};
  capture_pos::save(app());
  EXPECT_EQ(stored(), R"({"x":812,"y":344})");
  EXPECT_EQ(stored().size(), 17u);
}

TEST_F(CapturePos, SaveReplacesALongerFileAndKeepsNegativeCoordinates) {
  write(R"({"x":1234567,"y":7654321,"padding":"................"})");
  capture().position = {-1280, -200};
  capture_pos::save(app());
  EXPECT_EQ(stored(), R"({"x":-1280,"y":-200})");
}

TEST_F(CapturePos, SaveCreatesTheFolderWithTheUsualPermissions) {
  const mode_t old = umask(027);
  capture_pos::save(app());
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(config_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_TRUE(fs::exists(config_dir() / "capture-pos.json"));
}

TEST_F(CapturePos, SaveWritesNothingWhenThePositionIsUnreadable) {
  capture().failures["outer_position"] = "unmapped";
  capture_pos::save(app());
  EXPECT_FALSE(fs::exists(config_dir()));
}

TEST_F(CapturePos, UnwritablePlaceIsSilent) {
  std::ofstream(tmp_.path() / "a-file") << "x";
  shell().config_dir_value = tmp_.path() / "a-file" / "com.quillet.app";
  capture_pos::save(app());
  capture_pos::restore(app());
  EXPECT_THAT(moves(), IsEmpty());
  EXPECT_THAT(log(), IsEmpty());
}

TEST_F(CapturePos, WithoutAConfigurationFolderThereIsNoFile) {
  shell().config_dir_value.reset();
  EXPECT_EQ(capture_pos::file(app()), std::nullopt);
  capture_pos::save(app());
  EXPECT_THAT(shell().calls, IsEmpty());
  shell().config_dir_value = config_dir();
  EXPECT_EQ(capture_pos::file(app()), config_dir() / "capture-pos.json");
}

TEST_F(CapturePos, PositionSurvivesARestartThroughTheHidePath) {
  shell().workspace_impl.frontmost = fake::FakeWorkspace::kOwnPid;
  toggle_capture(app());
  capture().position = {-600, 40};  // the user dragged it onto the left display
  toggle_capture(app());

  World next;
  next.shell.config_dir_value = config_dir();
  next.shell.monitor_list = {kMain, kLeftAbove};
  capture_pos::restore(next.app);
  EXPECT_EQ(next.capture().position, (Position{-600, 40}));
}

}  // namespace
}  // namespace qlet::testing
