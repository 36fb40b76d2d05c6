// Figures for the organising engine: the pure analysis per fragment (in
// process), how fast a burst of 2,000 captures is organised to "ready", and
// what the derived-data endpoints cost for an account of that size, built
// afresh and from the cache.
//
//   organise_bench SERVER_BINARY
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sample_notes.h"
#include "service/organise/engine.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

using qlet::bench::isoDaysAgo;
using qlet::bench::kSampleNotes;

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void analysisFigures() {
  qlet::organise::UserContext ctx;
  ctx.captured_at = isoDaysAgo(0, 0);
  ctx.known_tags = {"周会", "读书", "跑步", "点子"};
  std::vector<double> us;
  for (int round = 0; round < 200; ++round)
    for (const auto& t : kSampleNotes) {
      auto start = Clock::now();
      auto a = qlet::organise::analyse(t, ctx);
      auto d = qlet::organise::deep_read(t, a);
      us.push_back(msSince(start) * 1000);
      if (d.title.empty()) std::abort();
    }
  std::printf("analyse + deep_read per fragment: median %.1f µs (%zu runs)\n", medianMs(us), us.size());
}

struct Service {
  fs::path dir = fs::temp_directory_path() / ("qlet-org-bench-" + std::to_string(getpid()));
  pid_t pid = -1;
  int port = 0;

  explicit Service(const std::string& binary) {
    fs::create_directories(dir);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "server.log").c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<std::string> args = {binary, "--port", "0", "--data", (dir / "data").string(), "--dev",
                                     "--dev-codes", (dir / "codes.jsonl").string(), "--process-delay-ms", "0",
                                     "--deep-delay-ms", "0"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, binary.c_str(), &fa, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    port = std::stoi(line.substr(line.rfind(':') + 1));
  }
  ~Service() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (std::getenv("QLET_BENCH_KEEP")) std::printf("data kept in %s\n", dir.c_str());
    else fs::remove_all(dir);
  }

  httplib::Client client(const std::string& token = {}) const {
    httplib::Client cl("127.0.0.1", port);
    if (!token.empty()) cl.set_bearer_token_auth(token);
    return cl;
  }

  std::string signIn(const std::string& email) const {
    auto cl = client();
    cl.Post("/api/auth/code", json{{"kind", "email"}, {"target", email}, {"purpose", "login"}}.dump(), "application/json");
    std::ifstream in(dir / "codes.jsonl");
    std::string line, code;
    while (std::getline(in, line))
      if (auto j = json::parse(line); j["target"] == email) code = j["code"];
    auto res = cl.Post("/api/auth/login-code",
                       json{{"kind", "email"}, {"target", email}, {"code", code}, {"agree", true},
                            {"deviceId", "web-bench001"}, {"deviceName", "Web"}}.dump(),
                       "application/json");
    return json::parse(res->body)["token"]["token"];
  }
};

void serviceFigures(const std::string& binary) {
  constexpr int kFragments = 2000, kClients = 10;
  Service svc(binary);
  const std::string token = svc.signIn("bench@example.com");

  auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c)
    clients.emplace_back([&, c] {
      auto cl = svc.client(token);
      for (int i = c; i < kFragments; i += kClients) {
        json body = {{"content", qlet::bench::sampleNote(i)},
                     {"channel", "hotkey"},
                     {"clientId", "b-" + std::to_string(i)},
                     {"capturedAt", isoDaysAgo(i % 60, i)}};
        cl.Post("/api/fragments", body.dump(), "application/json");
      }
    });
  for (auto& t : clients) t.join();
  double captured = msSince(start);
  auto cl = svc.client(token);
  for (;;) {
    auto res = cl.Get("/api/fragments/pending");
    if (res && json::parse(res->body)["fragments"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  double organised = msSince(start);
  std::printf("2,000 captures from %d clients: stored in %.0f ms, all ready after %.0f ms (%.0f fragments/s organised)\n",
              kClients, captured, organised, kFragments / (organised / 1000));

  // The deeper readings follow: wait until the usage ledger, which counts
  // every task, stays put, so the figures below see a settled account.
  for (std::string usage = cl.Get("/api/usage")->body;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string now = cl.Get("/api/usage")->body;
    if (now == usage) break;
    usage = std::move(now);
  }
  std::printf("deeper readings done after %.0f ms\n", msSince(start));

  // Collections are cached per revision: the first request builds them (the
  // cost after any change), the others are answered from the cache.
  cl.Post("/api/insights/toggle", R"({"enabled":true})", "application/json");
  for (const char* path : {"/api/topics", "/api/folders", "/api/entities", "/api/digests", "/api/insights",
                           "/api/usage", "/api/memos", "/api/fragments/pending", "/api/sync?since=0"}) {
    cl.Post("/api/folders/d-life/usage", R"({"kind":"view"})", "application/json");  // a change: caches go stale
    std::vector<double> ms;
    size_t bytes = 0;
    for (int i = 0; i < 15; ++i) {
      auto t = Clock::now();
      auto res = cl.Get(path);
      ms.push_back(msSince(t));
      bytes = res ? res->body.size() : 0;
    }
    const double first = ms.front();
    ms.erase(ms.begin());
    std::printf("GET %-24s first %6.1f ms, then median %6.1f ms  (%zu bytes)\n", path, first, medianMs(ms), bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: organise_bench SERVER_BINARY\n");
    return 2;
  }
  analysisFigures();
  serviceFigures(argv[1]);
}
