// A long mixed load on one quillet-server, as a day of many users would
// bring it, and what the service holds on to afterwards: 50 clients, each its
// own account, capture at a steady total rate while every client also polls
// "/api/fragments/pending" every 3 s (as the page does while notes are being
// organised), asks for a delta every 10 s and a full sync every 60 s.
// Organising runs with the service's default delays.
//
//   soak [seconds] [captures-per-second] [idle-seconds] [clients]
//
// Printed: captures per second and their p50/p99, the other requests'
// p50/p99, errors by status, and the service's RSS, write-ahead log and
// organising backlog (fragments still "processing") at the start, at their
// peak, at the end and after the idle time, with the load average. The anchor
// is a 1-client capture run on the same service just before the soak: the
// soak's capture p50 and p99 are given as ratios of its p50.
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "organise/sample_notes.h"
#include "server/accounts.h"
#include "service_process.h"
#include "store/postgres.h"

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using qlet::test::ServiceProcess;

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::string loadavg() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + "/" + b + "/" + c;
}

double rss_mib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return 0;
}

double file_mib(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n / 1048576.0;
}

struct Sample {
  double rss = 0, wal = 0;
  int64_t backlog = 0;  // fragments still waiting for their first organising pass
  int64_t stored = 0;   // fragments stored in all
};

// Stored and still-processing fragments, read beside the service through a
// connection of its own (to the SQLite file read-only, or to the PostgreSQL
// database when QLET_TEST_POSTGRES put the service there).
void count_fragments(const std::string& where, Sample& x) {
  x.backlog = x.stored = -1;
  constexpr const char* kCounts =
      "SELECT COUNT(*), coalesce(SUM(CASE WHEN state = 'processing' THEN 1 ELSE 0 END), 0) FROM fragments";
  if (qlet::test::TestDatabase::postgres()) {
    try {
      qlet::store::PgConn c(where);
      auto s = c.query(kCounts);
      if (s.next()) {
        x.stored = s.integer(0);
        x.backlog = s.integer(1);
      }
    } catch (const std::exception&) {
      // Counted again at the next step.
    }
    return;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(where.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, kCounts, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      x.stored = sqlite3_column_int64(s, 0);
      x.backlog = sqlite3_column_int64(s, 1);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
}

struct Watch {
  ServiceProcess& s;
  std::string db;
  Sample take() const {
    Sample x{rss_mib(s.pid()), file_mib(db + "-wal")};
    count_fragments(db, x);
    return x;
  }
};

// One line of the timeline: what arrived and was organised since the last one.
void print_step(double at_s, const Sample& x, const Sample& before, double dt) {
  std::printf("  %6.0f s  stored %7lld (+%5.0f/s)  organised %7lld (+%5.0f/s)  processing %6lld  RSS %6.1f MiB  "
              "WAL %5.1f MiB  load %s\n",
              at_s, static_cast<long long>(x.stored), (x.stored - before.stored) / dt,
              static_cast<long long>(x.stored - x.backlog),
              ((x.stored - x.backlog) - (before.stored - before.backlog)) / dt, static_cast<long long>(x.backlog),
              x.rss, x.wal, loadavg().c_str());
}

void print_sample(const char* when, const Sample& x) {
  std::printf("  %-22s RSS %7.1f MiB   WAL %6.1f MiB   processing %7lld   load %s\n", when, x.rss, x.wal,
              static_cast<long long>(x.backlog), loadavg().c_str());
}

struct Tally {
  std::mutex mu;
  std::vector<double> captures, others;
  std::map<std::string, int> errors;  // "POST /api/fragments 503" → count
  int64_t stored = 0;
  void error(const std::string& what, const httplib::Result& res) {
    std::lock_guard lock(mu);
    ++errors[what + " " + (res ? std::to_string(res->status) : httplib::to_string(res.error()))];
  }
};

std::string sign_in(ServiceProcess& s, int n) {
  static qlet::bench::Accounts accounts;
  return accounts.sign_in(s, "soak" + std::to_string(n) + "@soak.example");
}

// p50 of a 1-client closed loop of captures for `seconds`: the speed anchor.
double anchor_p50(ServiceProcess& s, double seconds) {
  const std::string token = sign_in(s, 999);
  httplib::Client cl("127.0.0.1", s.port());
  cl.set_keep_alive(true);
  cl.set_tcp_nodelay(true);
  httplib::Headers h = {{"Authorization", "Bearer " + token}};
  std::vector<double> lat;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (int n = 0; Clock::now() < end; ++n) {
    json body{{"content", qlet::bench::sampleNote(n)}, {"clientId", "a-" + std::to_string(n)}};
    const auto t0 = Clock::now();
    auto res = cl.Post("/api/fragments", h, body.dump(), "application/json");
    if (res && res->status == 201) lat.push_back(ms_since(t0));
  }
  return percentile(lat, 0.5);
}

void client(ServiceProcess& s, const std::string& token, int i, int clients, double rate, Clock::time_point end,
            Tally& t) {
  httplib::Client cl("127.0.0.1", s.port());
  cl.set_keep_alive(true);
  cl.set_tcp_nodelay(true);
  cl.set_read_timeout(30, 0);
  httplib::Headers h = {{"Authorization", "Bearer " + token}};
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clients / rate));
  const auto start = Clock::now();
  auto next = start + interval * i / clients;
  // Each client's polls are spread over the period too, not all at once.
  auto next_pending = start + std::chrono::milliseconds(3000 * i / clients);
  auto next_delta = start + std::chrono::milliseconds(10000 * i / clients);
  auto next_full = start + std::chrono::milliseconds(60000 * i / clients);
  int64_t rev = 0;
  auto timed_get = [&](const std::string& path, const char* what) -> std::optional<json> {
    const auto t0 = Clock::now();
    auto res = cl.Get(path.c_str(), h);
    const double ms = ms_since(t0);
    if (!res || res->status != 200) {
      t.error(what, res);
      return std::nullopt;
    }
    std::lock_guard lock(t.mu);
    t.others.push_back(ms);
    return json::parse(res->body, nullptr, false);
  };
  for (int n = 0; Clock::now() < end; ++n) {
    std::this_thread::sleep_until(next);
    next += interval;
    json body{{"content", qlet::bench::sampleNote(n * clients + i)}, {"channel", "hotkey"},
              {"clientId", "soak-" + std::to_string(i) + "-" + std::to_string(n)}};
    const auto t0 = Clock::now();
    auto res = cl.Post("/api/fragments", h, body.dump(), "application/json");
    const double ms = ms_since(t0);
    if (!res || (res->status != 201 && res->status != 200)) {
      t.error("POST /api/fragments", res);
    } else {
      std::lock_guard lock(t.mu);
      t.captures.push_back(ms);
      ++t.stored;
    }
    const auto now = Clock::now();
    if (now >= next_pending) {
      next_pending += std::chrono::seconds(3);
      timed_get("/api/fragments/pending", "GET /api/fragments/pending");
    }
    if (now >= next_delta) {
      next_delta += std::chrono::seconds(10);
      if (auto d = timed_get("/api/sync?since=" + std::to_string(rev), "GET /api/sync (delta)"))
        if (d->is_object() && (*d)["rev"].is_number()) rev = (*d)["rev"];
    }
    if (now >= next_full) {
      next_full += std::chrono::seconds(60);
      timed_get("/api/sync?since=0", "GET /api/sync (full)");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines as they come, also into a file
  const double seconds = argc > 1 ? std::stod(argv[1]) : 300;
  const double rate = argc > 2 ? std::stod(argv[2]) : 1000;
  const double idle = argc > 3 ? std::stod(argv[3]) : 60;
  const int clients = argc > 4 ? std::stoi(argv[4]) : 50;
  if (seconds <= 0 || rate <= 0 || idle < 0 || clients <= 0 || clients > 99) {
    std::fprintf(stderr, "usage: soak [seconds] [captures-per-second] [idle-seconds] [clients<=99]\n");
    return 2;
  }
  // QLET_SOAK_SERVER_ARGS: more options for the service, split at spaces.
  std::vector<std::string> extra;
  if (const char* more = std::getenv("QLET_SOAK_SERVER_ARGS")) {
    std::istringstream in(more);
    for (std::string a; in >> a;) extra.push_back(a);
  }
  ServiceProcess s(extra);
  Watch w{s, s.database()};
  std::printf("soak: %d clients, %.0f captures/s for %.0f s, then %.0f s idle\n", clients, rate, seconds, idle);
  print_sample("at start", w.take());
  const double anchor = anchor_p50(s, 5);
  std::printf("  anchor: 1 client closed loop, capture p50 %.2f ms\n", anchor);

  std::vector<std::string> tokens;
  for (int i = 0; i < clients; ++i) tokens.push_back(sign_in(s, i));
  // Peaks every second and a timeline line every 10 s, through the idle time
  // too; organised per second while captures arrive is the drain rate.
  std::mutex mu;
  Sample peak;
  std::vector<double> drain_rates;
  std::atomic<bool> loading{true}, done{false};
  const auto start = Clock::now();
  const Sample first = w.take();
  std::thread watcher([&] {
    Sample last = first;
    auto last_at = start;
    for (int tick = 1; !done; ++tick) {
      std::this_thread::sleep_until(start + std::chrono::seconds(tick));
      const bool load = loading;
      Sample x = w.take();
      std::lock_guard lock(mu);
      if (load) {
        peak.rss = std::max(peak.rss, x.rss);
        peak.wal = std::max(peak.wal, x.wal);
        peak.backlog = std::max(peak.backlog, x.backlog);
      }
      if (tick % 10) continue;
      const auto now = Clock::now();
      const double dt = std::chrono::duration<double>(now - last_at).count();
      print_step(std::chrono::duration<double>(now - start).count(), x, last, dt);
      // The first 10 s fill the organising delay and are left out.
      if (load && tick > 10) drain_rates.push_back(((x.stored - x.backlog) - (last.stored - last.backlog)) / dt);
      last = x;
      last_at = now;
    }
  });
  Tally t;
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] { client(s, tokens[i], i, clients, rate, end, t); });
  for (auto& th : threads) th.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  loading = false;
  const Sample at_end = w.take();

  // Idle: how long organising takes to catch up, and what memory is kept.
  const auto idle_start = Clock::now();
  double drained = -1;
  while (std::chrono::duration<double>(Clock::now() - idle_start).count() < idle) {
    if (drained < 0 && w.take().backlog == 0) drained = std::chrono::duration<double>(Clock::now() - idle_start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const Sample after_idle = w.take();
  done = true;
  watcher.join();

  const double p50 = percentile(t.captures, 0.5), p99 = percentile(t.captures, 0.99);
  std::printf("  captures: %lld stored, %.0f/s; p50 %.2f ms (%.1fx anchor), p99 %.2f ms (%.1fx anchor)\n",
              static_cast<long long>(t.stored), t.stored / elapsed, p50, p50 / anchor, p99, p99 / anchor);
  std::printf("  pending/delta/full sync: %zu requests, p50 %.2f ms, p99 %.2f ms\n", t.others.size(),
              percentile(t.others, 0.5), percentile(t.others, 0.99));
  int errors = 0;
  for (const auto& [what, n] : t.errors) {
    std::printf("  errors: %s x%d\n", what.c_str(), n);
    errors += n;
  }
  std::printf("  errors: %d in all\n", errors);
  if (!drain_rates.empty()) {
    std::sort(drain_rates.begin(), drain_rates.end());
    std::printf("  organised per second while loaded, %zu 10-s steps: median %.0f, min %.0f, max %.0f\n",
                drain_rates.size(), percentile(drain_rates, 0.5), drain_rates.front(), drain_rates.back());
  }
  print_sample("peak during the soak", peak);
  print_sample("at the end", at_end);
  print_sample("after the idle time", after_idle);
  if (drained >= 0) std::printf("  organising caught up %.1f s after the load stopped\n", drained);
  else std::printf("  organising had not caught up when the idle time ended\n");
  return 0;
}
