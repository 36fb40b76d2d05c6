// The unattended boot probes: the switch, the curl probe's three outcomes
// and the capture window's show/hide cycle.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "behaviour_fixture.h"
#include "run_tool.h"
#include "smoke.h"

namespace qlet::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A stand-in curl on a private PATH.
class SmokeTest : public HostTest {
 protected:
  SmokeTest() {
    bin_ = tmp_.path() / "bin";
    fs::create_directories(bin_);
    old_path_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", bin_.c_str(), 1);
  }
  ~SmokeTest() override {
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("QLET_SMOKE");
  }
  void fake_curl(const std::string& body, mode_t mode = 0755) {
    const fs::path curl = bin_ / "curl";
    std::ofstream(curl) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (tmp_.path() / "curl-args").string()
                        << "'\n" << body << "\n";
    chmod(curl.c_str(), mode);
  }
  std::vector<std::string> curl_args() {
    std::vector<std::string> args;
    std::ifstream in(tmp_.path() / "curl-args");
    for (std::string a; std::getline(in, a);) args.push_back(a);
    return args;
  }
  bool curl_ran() { return fs::exists(tmp_.path() / "curl-args"); }
  // Waits (bounded) for a line the probe threads write.
  bool wait_for_line(const std::string& line, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      for (const auto& l : log()) {
        if (l == line) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path bin_;
  std::string old_path_;
};

struct ProbeCase {
  const char* name;
  const char* curl_body;  // none: no curl on PATH
  mode_t mode;
  const char* line;
};

void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }

const ProbeCase kProbeCases[] = {
    {"Status", "printf 200", 0755, "[spike] net probe: HTTP 200"},
    {"NoResponse", "printf 000", 0755, "[spike] net probe: HTTP 000"},
    {"StatusWithWhiteSpaceAndABrokenByte", "printf ' \\377404\\n'", 0755,
     "[spike] net probe: HTTP \xEF\xBF\xBD" "404"},
    {"RefusedConnection",
     "echo 'curl: (7) Failed to connect to 127.0.0.1 port 9: Connection refused' >&2; printf 000; exit 7", 0755,
     "[spike] net probe curl exit 7: curl: (7) Failed to connect to 127.0.0.1 port 9: Connection refused"},
    {"TimedOut", "echo ' curl: (28) Operation timed out ' >&2; exit 28", 0755,
     "[spike] net probe curl exit 28: curl: (28) Operation timed out"},
    {"EndedBySignal", "kill -9 $$", 0755, "[spike] net probe curl exit -1: "},
    {"NotExecutable", "printf 200", 0644, "[spike] net probe spawn failed: Permission denied"},
    {"Missing", nullptr, 0, "[spike] net probe spawn failed: No such file or directory"},
};

class NetProbe : public SmokeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(NetProbe, LogsTheOutcome) {
  const ProbeCase& c = GetParam();
  if (c.curl_body) fake_curl(c.curl_body, c.mode);
  spike_net_probe("http://127.0.0.1:9/api/app-version");
  EXPECT_THAT(log(), ElementsAre(c.line));
}

INSTANTIATE_TEST_SUITE_P(Smoke, NetProbe, ::testing::ValuesIn(kProbeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmokeTest, OnlyTheExactValueOneSwitchesTheProbesOn) {
  fake_curl("printf 200");
  for (const char* value : {"0", "", "true", "yes", "01", "1 ", " 1", "11"}) {
    setenv("QLET_SMOKE", value, 1);
    spike_boot_probes(app());
  }
  unsetenv("QLET_SMOKE");
  spike_boot_probes(app());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_THAT(log(), IsEmpty());
  EXPECT_FALSE(curl_ran());
  shell().drain();
  EXPECT_THAT(shell().calls, IsEmpty());
}

// The probe threads are detached and outlive the call, so this world is
// never destroyed.
TEST_F(SmokeTest, ProbesTheServiceAndCyclesTheCaptureWindowOnce) {
  fake_curl("printf 200");
  auto* world = new World();
  world->shell.workspace_impl.frontmost = fake::FakeWorkspace::kOwnPid;
  world->shell.calls.clear();
  clear_log();
  setenv("QLET_SMOKE", "1", 1);
  const auto started = std::chrono::steady_clock::now();
  spike_boot_probes(world->app);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << "returns at once";

  ASSERT_TRUE(wait_for_line("[spike] net probe: HTTP 200", std::chrono::seconds(5)));
  EXPECT_THAT(curl_args(), ElementsAre("-sS", "-m", "8", "-o", "/dev/null", "-w", "%{http_code}",
                                       std::string(QLET_SERVICE_BASE_URL) + "/api/app-version"));
  ASSERT_TRUE(wait_for_line("[spike] capture auto show/hide cycle done", std::chrono::seconds(10)));
  EXPECT_EQ(log().front(), "[smoke] QLET_SMOKE=1 -> boot probes on");

  // Both toggles were posted to the main thread, not run on the probe thread.
  EXPECT_THAT(world->shell.calls, IsEmpty());
  world->shell.drain();
  std::vector<std::string> shows_and_hides;
  for (const auto& call : world->shell.calls) {
    if (call == "capture.show" || call == "capture.hide") shows_and_hides.push_back(call);
  }
  EXPECT_THAT(shows_and_hides, ElementsAre("capture.show", "capture.hide"));
  EXPECT_FALSE(world->capture().visible);
  EXPECT_THAT(log(), Contains("capture show (main_hidden=false, temp_hide=false)"));
}

struct TextCase {
  std::string bytes;
  std::string text;
};

TEST(OutputText, DecodesLossilyAndTrims) {
  const TextCase cases[] = {
      {"200", "200"},
      {"  200\r\n", "200"},
      {"\n\t ", ""},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE4\xB8" "x", "\xEF\xBF\xBD" "x"},                      // cut short: one replacement
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"ok\xE4", "ok\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(output_text(c.bytes), c.text) << c.bytes;
}

TEST(RunTool, PassesArgumentsVerbatimAndCollectsBothStreams) {
  // Large output on both streams at once must not stall the reader.
  auto run = run_tool({"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; "
                                   "printf '%s|' \"$0\" \"$1\"; exit 3",
                       "a b", "$HOME;*"});
  ASSERT_TRUE(run.ok()) << run.error;
  EXPECT_EQ(run.value->exit_code, 3);
  EXPECT_EQ(run.value->out.size(), 300000u + 12u);
  EXPECT_TRUE(run.value->out.ends_with("a b|$HOME;*|"));
  EXPECT_EQ(run.value->err, std::string(300000, 'e'));
}

TEST(RunTool, ReadsNothingFromOurStandardInput) {
  auto run = run_tool({"cat"});
  ASSERT_TRUE(run.ok());
  EXPECT_EQ(run.value->exit_code, 0);
  EXPECT_EQ(run.value->out, "");
}

}  // namespace
}  // namespace qlet::testing
