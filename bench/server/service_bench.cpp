// Load figures for quillet-server on loopback: captures per second with
// p50/p99 latency at 1, 10 and 50 concurrent clients (every capture durably
// committed before its answer), the same at 50 clients while organising runs,
// then full and 10-change delta sync for an account with 2,000 fragments,
// first as captured and then organised (with every derived collection).
//
//   service_bench [seconds-per-level]   (the server binary is fixed at build time)
//
// The last capture run paces 50 clients to 1,000 captures/s in total, the
// load the latency target is stated for.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "organise/sample_notes.h"
#include "server/accounts.h"
#include "service_process.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

using qlet::test::ServiceProcess;

qlet::bench::Accounts accounts;

// Organising held back, so only the capture and sync paths are measured; or
// organising each capture as soon as it is stored.
ServiceProcess start_service() { return ServiceProcess({"--process-delay-ms", "3600000"}); }
ServiceProcess start_organising_service() {
  return ServiceProcess({"--process-delay-ms", "0", "--deep-delay-ms", "0"});
}

// Milliseconds the service logged for requests to `method_path`, in order.
std::vector<double> logged_ms(const ServiceProcess& s, const std::string& method_path) {
  std::istringstream in(s.log());
  std::vector<double> out;
  std::string line;
  const std::regex re("^" + method_path + R"( 200 ([0-9.]+)ms$)");
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, re)) out.push_back(std::stod(m[1]));
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

const std::string kNote = "明天下午三点和老王在公司开会，讨论 Quillet 的同步方案，记得带上上周的数据。";

// Closed loop (each client sends its next capture as soon as the last is
// answered) when `rate` is 0; otherwise the clients together send `rate`
// captures per second, each on its own steady schedule.
// With `organising`, the notes vary as a user's do, so the engine does real work.
// Client i talks to instance i % (number of instances), which may share one
// PostgreSQL database; `label` names the setup in the line printed.
void captures(const std::vector<ServiceProcess*>& instances, int clients, double seconds, double rate = 0,
              bool organising = false, const std::string& label = "") {
  static int round = 0;
  ++round;
  std::vector<std::string> tokens;
  for (int i = 0; i < clients; ++i)
    tokens.push_back(accounts.sign_in(*instances[i % instances.size()],
                                      "c" + std::to_string(round) + "-" + std::to_string(i) + "@bench.example"));
  std::vector<std::vector<double>> lat(clients);
  std::atomic<bool> stop{false};
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      httplib::Client cl("127.0.0.1", instances[i % instances.size()]->port());
      cl.set_keep_alive(true);
      cl.set_tcp_nodelay(true);
      httplib::Headers h = {{"Authorization", "Bearer " + tokens[i]}};
      const auto interval = std::chrono::duration<double>(rate > 0 ? clients / rate : 0);
      auto next = Clock::now() + std::chrono::duration_cast<Clock::duration>(interval * (double(i) / clients));
      for (int n = 0; !stop; ++n) {
        if (rate > 0) {
          std::this_thread::sleep_until(next);
          next += std::chrono::duration_cast<Clock::duration>(interval);
        }
        json body{{"content", organising ? qlet::bench::sampleNote(n * clients + i) : kNote}, {"channel", "hotkey"}, {"clientId", "b" + std::to_string(i) + "-" + std::to_string(n)},
                  {"capturedAt", "2026-12-20T10:00:00.000Z"}};
        const auto t0 = Clock::now();
        auto res = cl.Post("/api/fragments", h, body.dump(), "application/json");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!res || res->status != 201) ++errors;
        else lat[i].push_back(ms);
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  std::printf("captures %s%3d clients %s%s %7.0f captures/s  p50 %6.2f ms  p99 %6.2f ms  (%zu captures, %d errors)\n",
              label.c_str(), clients, rate > 0 ? "paced " : "as fast as answered", organising ? " organising" : "", all.size() / elapsed, percentile(all, 0.5), percentile(all, 0.99), all.size(), errors.load());
}

void captures(ServiceProcess& s, int clients, double seconds, double rate = 0, bool organising = false) {
  captures(std::vector<ServiceProcess*>{&s}, clients, seconds, rate, organising);
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Timed {
  std::vector<double> client, server;
  size_t bytes = 0;
};

// `runs` GETs of `path`, timed at the client and as the service logged them.
Timed time_get(ServiceProcess& s, httplib::Client& cl, const httplib::Headers& h, const std::string& path, int runs) {
  const std::string logged = "GET " + path.substr(0, path.find('?'));
  const size_t before = logged_ms(s, logged).size();
  Timed t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto res = cl.Get(path.c_str(), h);
    t.client.push_back(ms_since(t0));
    t.bytes = res ? res->body.size() : 0;
  }
  // The log line is written after the answer is sent: wait for the last one.
  for (int i = 0; i < 100 && logged_ms(s, logged).size() < before + runs; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto all = logged_ms(s, logged);
  t.server.assign(all.begin() + static_cast<long>(before), all.end());
  return t;
}

// The first request (which builds what a change made stale) and the median of the rest.
void report(const char* what, const Timed& t) {
  const std::vector<double> rest_client(t.client.begin() + 1, t.client.end());
  const std::vector<double> rest_server(t.server.begin() + 1, t.server.end());
  std::printf("%-34s median %6.2f ms server, %6.2f ms client; first %6.2f ms server (%zu KiB)\n", what,
              percentile(rest_server, 0.5), percentile(rest_client, 0.5), t.server.front(), t.bytes / 1024);
}

int64_t current_rev(httplib::Client& cl, const httplib::Headers& h) {
  return json::parse(cl.Get("/api/sync?since=0", h)->body)["rev"];
}

// Waits until nothing is processing and organising has gone quiet (the
// deeper readings done): the usage ledger, which counts every task, stays put
// for half a second. Polls nothing that would build the collections early.
void wait_organised(httplib::Client& cl, const httplib::Headers& h) {
  for (;;) {
    auto res = cl.Get("/api/fragments/pending", h);
    if (res && json::parse(res->body)["fragments"].empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (std::string usage = cl.Get("/api/usage", h)->body;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::string now = cl.Get("/api/usage", h)->body;
    if (now == usage) return;
    usage = std::move(now);
  }
}

// Full and 10-change delta sync for one account of 2,000 fragments. Held
// back, the fragments are stored as captured; `organised`, they are spread
// over 60 days, every one "ready", with insights on, and the ten changes are
// captures whose organising changes the collections.
void sync(ServiceProcess& s, bool organised) {
  const std::string token = accounts.sign_in(s, "sync@bench.example");
  httplib::Headers h = {{"Authorization", "Bearer " + token}};
  // 2,000 fragments, sent by 20 clients at once to go quickly.
  std::vector<std::thread> threads;
  for (int t = 0; t < 20; ++t)
    threads.emplace_back([&, t] {
      httplib::Client cl("127.0.0.1", s.port());
      for (int n = 0; n < 100; ++n) {
        const int i = t * 100 + n;
        json body{{"content", organised ? qlet::bench::sampleNote(i) : kNote + std::to_string(n)},
                  {"clientId", "s" + std::to_string(t) + "-" + std::to_string(n)}};
        if (organised) body["capturedAt"] = qlet::bench::isoDaysAgo(i % 60, i);
        cl.Post("/api/fragments", h, body.dump(), "application/json");
      }
    });
  for (auto& t : threads) t.join();

  httplib::Client cl("127.0.0.1", s.port());
  cl.set_keep_alive(true);
  cl.set_tcp_nodelay(true);
  if (organised) {
    wait_organised(cl, h);
    cl.Post("/api/insights/toggle", h, R"({"enabled":true})", "application/json");
  }
  const char* kind = organised ? "organised" : "as captured";
  report((std::string("full sync of 2,000, ") + kind).c_str(), time_get(s, cl, h, "/api/sync?since=0", 30));

  const int64_t rev = current_rev(cl, h);
  for (int n = 0; n < 10; ++n)
    cl.Post("/api/fragments", h,
            json{{"content", organised ? qlet::bench::sampleNote(5000 + n) : "delta " + std::to_string(n)},
                 {"clientId", "d" + std::to_string(n)}}
                .dump(),
            "application/json");
  if (organised) wait_organised(cl, h);
  Timed delta = time_get(s, cl, h, "/api/sync?since=" + std::to_string(rev), 30);
  const bool colls = json::parse(cl.Get(("/api/sync?since=" + std::to_string(rev)).c_str(), h)->body).contains("colls");
  report((std::string("delta of 10, ") + (colls ? "with collections" : "fragments only")).c_str(), delta);
}

}  // namespace

// SQLite (one instance) beside PostgreSQL with one, two and three instances
// on one database (QLET_BENCH_POSTGRES, a durable cluster), at 50 and 200
// clients closed loop, three instances paced to 1,000/s, and full sync of
// 2,000 fragments on each store.
void stores(double seconds) {
  const char* pg = std::getenv("QLET_BENCH_POSTGRES");
  if (!pg) throw std::runtime_error("stores needs QLET_BENCH_POSTGRES");
  const std::string url = pg;
  for (int clients : {50, 200}) {
    unsetenv("QLET_TEST_POSTGRES");
    {
      ServiceProcess s = start_service();
      captures({&s}, clients, seconds, 0, false, "sqlite       ");
    }
    setenv("QLET_TEST_POSTGRES", url.c_str(), 1);
    for (int n = 1; n <= 3; ++n) {
      std::vector<std::unique_ptr<ServiceProcess>> group;
      group.push_back(std::make_unique<ServiceProcess>(std::vector<std::string>{"--process-delay-ms", "3600000"}));
      while (static_cast<int>(group.size()) < n)
        group.push_back(std::make_unique<ServiceProcess>(*group[0], std::vector<std::string>{"--process-delay-ms", "3600000"}));
      std::vector<ServiceProcess*> ptrs;
      for (auto& g : group) ptrs.push_back(g.get());
      captures(ptrs, clients, seconds, 0, false, "postgres x" + std::to_string(n) + " ");
      if (n == 3 && clients == 50) captures(ptrs, clients, seconds, 1000, false, "postgres x3 ");
      for (auto it = group.rbegin(); it != group.rend(); ++it) it->reset();
    }
  }
  for (bool postgres : {false, true}) {
    if (postgres) setenv("QLET_TEST_POSTGRES", url.c_str(), 1);
    else unsetenv("QLET_TEST_POSTGRES");
    std::printf("%s:\n", postgres ? "postgres" : "sqlite");
    ServiceProcess s = start_service();
    sync(s, false);
  }
  unsetenv("QLET_TEST_POSTGRES");
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "stores") {
    stores(argc > 2 ? std::stod(argv[2]) : 5);
    return 0;
  }
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5;
  for (int clients : {1, 10, 50}) {
    ServiceProcess s = start_service();
    captures(s, clients, seconds);
  }
  {
    ServiceProcess s = start_service();
    captures(s, 50, seconds, 1000);
  }
  for (double rate : {0.0, 1000.0}) {
    ServiceProcess s = start_organising_service();
    captures(s, 50, seconds, rate, true);
  }
  for (bool organised : {false, true}) {
    ServiceProcess s = organised ? start_organising_service() : start_service();
    sync(s, organised);
  }
}
