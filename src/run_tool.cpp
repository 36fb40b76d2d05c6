#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "utf8.h"

extern char** environ;

namespace qlet {

namespace {

using Outcome = platform::Result<ToolOutcome>;

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset();
    fd = std::exchange(o.fd, -1);
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

bool open_pipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = Fd(fds[0]);
  p.write_end = Fd(fds[1]);
  return true;
}

// Reads both streams to their end at once, so a tool that fills one pipe
// while we wait on the other cannot stall.
void drain(Pipe& out, Pipe& err, ToolOutcome& into) {
  std::array<pollfd, 2> fds{{{out.read_end.fd, POLLIN, 0}, {err.read_end.fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&into.out, &into.err};
  int open_streams = 2;
  while (open_streams > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open_streams;
      }
    }
  }
}

}  // namespace

platform::Result<ToolOutcome> run_tool(const std::vector<std::string>& args) {
  if (args.empty()) return Outcome::failure("no tool named");
  Pipe out;
  Pipe err;
  if (!open_pipe(out) || !open_pipe(err)) return Outcome::failure(std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end.fd, STDERR_FILENO);

  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  out.write_end.reset();
  err.write_end.reset();
  if (spawned != 0) return Outcome::failure(std::strerror(spawned));

  ToolOutcome done;
  drain(out, err, done);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Outcome::failure(std::strerror(errno));
  }
  done.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return Outcome::success(std::move(done));
}

std::string output_text(std::string_view bytes) {
  const std::string text = repair_utf8(bytes);
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

}  // namespace qlet
