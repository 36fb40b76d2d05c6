// quillet-server: the reference service. See server/README.md.
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <thread>

#include "http/server.h"
#include "service/app.h"
#include "service/cli.h"
#include "service/organise/module.h"

namespace fs = std::filesystem;
using namespace qlet;

namespace {

// Creates the data directory and proves it is writable before anything is
// opened there. A full disk is no reason to stay down: reads still work and
// writes answer 503 until space returns, so it only sets `full`.
std::string prepare_data_dir(const std::string& dir, bool& full) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot create the data directory " + dir + ": " + ec.message();
  const fs::path probe = fs::path(dir) / ".write-test";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 && errno != ENOSPC && errno != EDQUOT) return "the data directory " + dir + " is not writable";
  bool written = false;
  int err = errno;
  if (fd >= 0) {
    written = ::write(fd, "ok", 2) == 2 && ::fsync(fd) == 0;
    err = errno;
    ::close(fd);
  }
  fs::remove(probe, ec);
  if (written) return {};
  if (err != ENOSPC && err != EDQUOT) return "the data directory " + dir + " is not writable";
  full = true;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // glibc hands freed memory back with madvise after almost every request
  // burst; on a VM each of those is a TLB shootdown across all CPUs, which
  // dominated capture latency. Keep the memory between bursts instead, in a
  // few arenas rather than one per busy thread (up to 8 per CPU, each keeping
  // its own), and hand what is free back every few seconds (the upkeep's
  // malloc_trim).
  mallopt(M_ARENA_MAX, 4);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  // The database, its -wal/-shm files, the development codes and pictures are
  // one user's data: readable by this account alone.
  umask(077);
  auto parsed = service::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* err = std::get_if<std::string>(&parsed)) {
    std::cerr << "quillet-server: " << *err << "\nTry 'quillet-server --help'.\n";
    return 2;
  }
  auto& cl = std::get<service::CommandLine>(parsed);
  if (cl.help) {
    std::cout << service::usage();
    return 0;
  }
  bool disk_full = false;
  if (auto err = prepare_data_dir(cl.app.service.data_dir, disk_full); !err.empty()) {
    std::cerr << "quillet-server: " << err << "\n";
    return 1;
  }
  if (disk_full)
    std::cerr << "quillet-server: the disk of " << cl.app.service.data_dir
              << " is full: serving reads, writes answer 503 until space returns\n";

  // Signals are taken by one thread with sigwait; every other thread blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<service::App> app;
  try {
    std::vector<std::unique_ptr<service::Module>> modules;
    modules.push_back(service::make_organise_module());
    app = std::make_unique<service::App>(cl.app, std::move(modules));
  } catch (const std::exception& e) {
    std::cerr << "quillet-server: cannot open the data in " << cl.app.service.data_dir << ": " << e.what() << "\n";
    return 1;
  }

  http::Server server(app->router(), cl.server, std::cerr);
  if (auto* faults = app->faults())
    server.set_interceptor([faults](const httplib::Request& req) { return faults->take(req); });
  int port = 0;
  try {
    port = server.bind();
  } catch (const std::exception& e) {
    std::cerr << "quillet-server: " << e.what() << "\n";
    return 1;
  }
  app->media().set_origin(server.origin());
  std::cout << "listening on " << cl.server.host << ":" << port << std::endl;

  std::thread waiter([&server, &stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.stop();
  });
  server.run();
  // run() also returns when listening failed; wake the waiter either way.
  pthread_kill(waiter.native_handle(), SIGTERM);
  waiter.join();
  app->stop();
  std::cerr << "quillet-server: stopped\n";
  return 0;
}
