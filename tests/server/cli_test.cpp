// The command line, start-up failures, the request log and shutdown.
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "service_fixture.h"

namespace qlet::test {
namespace {

struct Run {
  int status;
  std::string output;
};

// Runs the binary to completion with stdout and stderr together.
Run run(const std::string& args) {
  std::string cmd = std::string(QLET_SERVER_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 512> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CommandLine, HelpAndBadFlags) {
  auto help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--allow-origin"), std::string::npos);

  struct Case {
    std::string args, message;
  };
  for (const auto& c : std::vector<Case>{
           {"--port 1 --bogus", "unknown option --bogus"},
           {"--port", "--port needs a value"},
           {"--port 70000 --data /tmp/x", "--port must be a number"},
           {"--port 0", "--data DIR is required"},
           {"--data /tmp/x --dev-codes /tmp/c", "--dev-codes needs --dev"},
           {"--data /tmp/x --allow-origin '*'", "--allow-origin needs an origin"},
           {"--data /tmp/x --process-delay-ms -5", "--process-delay-ms must be a number"},
           {"--data /tmp/x --ui /nonexistent", "no index.html"},
           {"--data /tmp/x --client-built-at 2026-12-21", "--client-built-at needs the form"},
           {"--data /tmp/x --database /tmp/x/other.db", "--database needs a postgresql:// address"},
       }) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(CommandLine, AnUnreachableDatabaseIsReported) {
  const auto dir = make_temp_dir("qlet-cli");
  // Port 1 on loopback: nothing listens there.
  auto r = run("--port 0 --data " + dir.string() + " --database postgresql://quillet@127.0.0.1:1/quillet");
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot connect to PostgreSQL"), std::string::npos) << r.output;
}

TEST(CommandLine, AnUnwritableDataDirectoryIsReported) {
  // A path below a regular file cannot be created, even by root.
  auto r = run("--port 0 --data /dev/null/data");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("data directory"), std::string::npos) << r.output;
}

TEST(CommandLine, ABusyPortIsReported) {
  ServiceProcess running;
  auto dir = make_temp_dir("qlet-busy");
  auto r = run("--port " + std::to_string(running.port()) + " --data " + dir.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot listen on 127.0.0.1:" + std::to_string(running.port())), std::string::npos)
      << r.output;
  std::filesystem::remove_all(dir);
}

TEST(RequestLog, OneLinePerRequestWithoutSecrets) {
  ServiceProcess svc;
  const std::string token = svc.sign_in("log@example.com");
  const std::string code = svc.latest_code("log@example.com");
  svc.get("/api/sync?since=0", token);
  EXPECT_EQ(svc.stop(), 0);
  const std::string log = svc.log();
  EXPECT_NE(log.find("POST /api/auth/code 200"), std::string::npos) << log;
  EXPECT_NE(log.find("GET /api/sync 200"), std::string::npos) << log;
  EXPECT_EQ(log.find("since="), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find(code), std::string::npos);
  EXPECT_EQ(log.find("log@example.com"), std::string::npos);
}

TEST(Shutdown, SigtermStopsCleanlyAndCommittedCapturesRemain) {
  ServiceProcess svc;
  const std::string token = svc.sign_in("stop@example.com");
  for (int i = 0; i < 20; ++i) ASSERT_EQ(svc.capture(token, "第" + std::to_string(i) + "条", "k" + std::to_string(i)).status, 201);
  EXPECT_EQ(svc.stop(), 0);
  svc.start();
  EXPECT_EQ(svc.get("/api/fragments", token).body.size(), 20u);
}

}  // namespace
}  // namespace qlet::test
