// Load figures for quillet-server on loopback: captures per second with
// p50/p99 latency at 1, 10 and 50 concurrent clients (every capture durably
// committed before its answer), then full and 10-change delta sync for an
// account with 2,000 fragments.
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
#include <vector>

#include "service_process.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

using qlet::test::ServiceProcess;

// Organising is held back, so only the capture and sync paths are measured.
ServiceProcess start_service() { return ServiceProcess({"--process-delay-ms", "3600000"}); }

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
void captures(ServiceProcess& s, int clients, double seconds, double rate = 0) {
  std::vector<std::string> tokens;
  for (int i = 0; i < clients; ++i)
    tokens.push_back(s.sign_in("c" + std::to_string(clients) + "-" + std::to_string(i) + "@bench.example"));
  std::vector<std::vector<double>> lat(clients);
  std::atomic<bool> stop{false};
  std::atomic<int> errors{0};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      httplib::Client cl("127.0.0.1", s.port());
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
        json body{{"content", kNote}, {"channel", "hotkey"}, {"clientId", "b" + std::to_string(i) + "-" + std::to_string(n)},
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
  std::printf("captures  %2d clients %s %7.0f captures/s  p50 %6.2f ms  p99 %6.2f ms  (%zu captures, %d errors)\n",
              clients, rate > 0 ? "paced " : "as fast as answered", all.size() / elapsed, percentile(all, 0.5), percentile(all, 0.99), all.size(), errors.load());
}

void sync(ServiceProcess& s) {
  const std::string token = s.sign_in("sync@bench.example");
  httplib::Headers h = {{"Authorization", "Bearer " + token}};
  // 2,000 fragments, sent by 20 clients at once to go quickly.
  std::vector<std::thread> threads;
  for (int t = 0; t < 20; ++t)
    threads.emplace_back([&, t] {
      httplib::Client cl("127.0.0.1", s.port());
      for (int n = 0; n < 100; ++n)
        cl.Post("/api/fragments", h,
                json{{"content", kNote + std::to_string(n)}, {"clientId", "s" + std::to_string(t) + "-" + std::to_string(n)}}
                    .dump(),
                "application/json");
    });
  for (auto& t : threads) t.join();

  httplib::Client cl("127.0.0.1", s.port());
  cl.set_keep_alive(true);
  cl.set_tcp_nodelay(true);
  auto time_get = [&](const std::string& path, int runs, size_t* bytes) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
      const auto t0 = Clock::now();
      auto res = cl.Get(path.c_str(), h);
      out.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (bytes) *bytes = res->body.size();
    }
    return out;
  };
  size_t bytes = 0;
  auto full = time_get("/api/sync?since=0", 30, &bytes);
  auto full_server = logged_ms(s, "GET /api/sync");
  const int64_t rev = json::parse(cl.Get("/api/sync?since=0", h)->body)["rev"];
  for (int n = 0; n < 10; ++n)
    cl.Post("/api/fragments", h, json{{"content", "delta " + std::to_string(n)}, {"clientId", "d" + std::to_string(n)}}.dump(),
            "application/json");
  size_t delta_bytes = 0;
  auto delta = time_get("/api/sync?since=" + std::to_string(rev), 30, &delta_bytes);
  auto all_server = logged_ms(s, "GET /api/sync");
  std::vector<double> delta_server(all_server.end() - 30, all_server.end());
  full_server.resize(30);
  std::printf("full sync of 2,000  median %6.2f ms server, %6.2f ms at the client (%zu KiB)\n",
              percentile(full_server, 0.5), percentile(full, 0.5), bytes / 1024);
  std::printf("delta of 10         median %6.2f ms server, %6.2f ms at the client (%zu bytes)\n",
              percentile(delta_server, 0.5), percentile(delta, 0.5), delta_bytes);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::stod(argv[1]) : 5;
  for (int clients : {1, 10, 50}) {
    ServiceProcess s = start_service();
    captures(s, clients, seconds);
  }
  {
    ServiceProcess s = start_service();
    captures(s, 50, seconds, 1000);
  }
  ServiceProcess s = start_service();
  sync(s);
}
