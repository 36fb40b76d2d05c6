#include "http/connection_loop.h"

#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace qlet::http {
namespace {

using namespace std::chrono_literals;

constexpr size_t kReadChunk = 64 * 1024;
// Past this much unsent, a worker sends its answer itself as it writes it
// (waiting for the client if need be) instead of piling it up.
constexpr size_t kSendFromWorker = 1024 * 1024;
// After a refusal or a last answer: how long and how much the client may
// still send before the socket closes; closing on unread bytes would reset
// the connection and could destroy the answer before it is read.
constexpr auto kLingerTime = 2s;
constexpr size_t kLingerBytes = 1024 * 1024;
constexpr auto kSweepInterval = 100ms;
constexpr auto kAcceptPause = 100ms;  // out of descriptors or connections
constexpr int kDescriptorReserve = 256;  // for the database, logs and media files

const char* reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "Error";
  }
}

Endpoint endpoint(const sockaddr_storage& addr, socklen_t len) {
  char host[NI_MAXHOST] = "", serv[NI_MAXSERV] = "";
  Endpoint e;
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    e.ip = host;
    e.port = std::atoi(serv);
  }
  return e;
}

// Each connection is a descriptor; let the process have as many as it may.
size_t raise_descriptor_limit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  if (lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    getrlimit(RLIMIT_NOFILE, &lim);
  }
  const rlim_t usable = lim.rlim_cur > kDescriptorReserve * 2 ? lim.rlim_cur - kDescriptorReserve : lim.rlim_cur / 2;
  return static_cast<size_t>(std::min<rlim_t>(usable, 1 << 20));
}

}  // namespace

struct ConnectionLoop::Connection {
  enum class State { reading, working, sending, lingering };
  Connection(int f, Endpoint p, Endpoint l, const FramingLimits& limits) : fd(f), peer(std::move(p)), local(std::move(l)), framer(limits) {}

  int fd;
  Endpoint peer, local;
  State state = State::reading;
  std::string in;  // received, not yet handed to a worker
  RequestFramer framer;
  Exchange exchange;
  Clock::time_point deadline, head_due;
  size_t served = 0;
  size_t lingered = 0;
  bool continued = false;  // "100 Continue" sent for the request being read
  bool peer_done = false;  // the client will send nothing more
};

bool Exchange::write(const char* data, size_t size) {
  if (broken_) return false;
  out_.append(data, size);
  return out_.size() - sent_ < kSendFromWorker || flush(true);
}

bool Exchange::flush(bool wait) {
  while (sent_ < out_.size()) {
    const ssize_t n = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait) return true;
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, static_cast<int>(write_idle_.count()));
      if (r > 0 || (r < 0 && errno == EINTR)) continue;
    }
    broken_ = true;
    return false;
  }
  out_.clear();
  sent_ = 0;
  return true;
}

ConnectionLoop::ConnectionLoop(ConnectionLimits limits, int backlog, size_t workers)
    : limits_(limits), backlog_(backlog), workers_(workers), max_connections_(raise_descriptor_limit()) {
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_fd_ < 0 || wake_fd_ < 0) throw std::runtime_error("cannot set up the connection loop");
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &wake_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &ev);
}

ConnectionLoop::~ConnectionLoop() {
  for (auto& [fd, c] : connections_) ::close(fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  ::close(wake_fd_);
  ::close(epoll_fd_);
}

int ConnectionLoop::listen(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return 0;
  for (addrinfo* a = found; a && listen_fd_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // No SO_REUSEPORT: a second instance must not share a busy port silently.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, backlog_) == 0) listen_fd_ = fd;
    else ::close(fd);
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) return 0;
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &listen_fd_;
  epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
  return endpoint(addr, len).port;
}

void ConnectionLoop::stop() {
  stopping_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
}

void ConnectionLoop::run(const Worker& work) {
  httplib::ThreadPool pool(workers_);
  work_ = &work;
  pool_ = &pool;
  epoll_event events[256];
  auto next_sweep = Clock::now();
  while (!stopping_) {
    const int n = epoll_wait(epoll_fd_, events, 256, static_cast<int>(kSweepInterval.count()));
    const auto now = Clock::now();
    for (int i = 0; i < n; ++i) {
      void* tag = events[i].data.ptr;
      if (tag == &listen_fd_) {
        accept_all(now);
      } else if (tag == &wake_fd_) {
        uint64_t v = 0;
        [[maybe_unused]] auto r = ::read(wake_fd_, &v, sizeof v);
      } else {
        on_event(*static_cast<Connection*>(tag), now);
      }
    }
    finish_answered(now);
    if (now >= next_sweep) {
      sweep(now);
      next_sweep = now + kSweepInterval;
    }
  }
  // Requests already with a worker are answered before the sockets close.
  pool.shutdown();
  pool_ = nullptr;
  for (auto& [fd, c] : connections_) ::close(fd);
  connections_.clear();
}

void ConnectionLoop::accept_all(Clock::time_point now) {
  for (;;) {
    if (connections_.size() >= max_connections_) return pause_accepting(now);
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pause_accepting(now);
      return;
    }
    // Small JSON answers must not wait for Nagle's algorithm.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_storage local{};
    socklen_t local_len = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len);
    auto owned = std::make_unique<Connection>(fd, endpoint(addr, len), endpoint(local, local_len), limits_.framing);
    Connection& c = *owned;
    epoll_event ev{};
    ev.data.ptr = &c;
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      ::close(fd);
      continue;
    }
    connections_.emplace(fd, std::move(owned));
    wait_for_request(c, now);
  }
}

void ConnectionLoop::pause_accepting(Clock::time_point now) {
  if (!accepting_) return;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
  accepting_ = false;
  accept_again_ = now + kAcceptPause;
}

void ConnectionLoop::arm(Connection& c, uint32_t events) {
  epoll_event ev{};
  ev.events = events | EPOLLONESHOT;
  ev.data.ptr = &c;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, c.fd, &ev) != 0) close(c);
}

void ConnectionLoop::close(Connection& c) {
  const int fd = c.fd;
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  connections_.erase(fd);
}

void ConnectionLoop::on_event(Connection& c, Clock::time_point now) {
  switch (c.state) {
    case Connection::State::reading: return on_readable(c, now);
    case Connection::State::sending: return send_pending(c, now);
    case Connection::State::lingering: return drain(c);
    case Connection::State::working: return;  // never armed while a worker has it
  }
}

void ConnectionLoop::wait_for_request(Connection& c, Clock::time_point now) {
  c.state = Connection::State::reading;
  c.continued = false;
  c.head_due = now + limits_.head_deadline;
  if (!c.in.empty()) return take_request(c, now);  // sent before the last answer
  if (c.peer_done) return close(c);
  c.deadline = c.served ? std::min(c.head_due, now + limits_.keep_alive_idle) : c.head_due;
  arm(c, EPOLLIN);
}

void ConnectionLoop::on_readable(Connection& c, Clock::time_point now) {
  char buf[kReadChunk];
  const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
  if (n > 0) {
    c.in.append(buf, static_cast<size_t>(n));
  } else if (n == 0) {
    c.peer_done = true;
  } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
    return arm(c, EPOLLIN);
  } else {
    return close(c);
  }
  if (c.in.empty()) return close(c);
  take_request(c, now);
}

void ConnectionLoop::take_request(Connection& c, Clock::time_point now) {
  const Framed f = c.framer.feed(c.in);
  if (f.kind == Framed::Kind::refused) return refuse(c, f.status, f.error, now);
  if (f.kind == Framed::Kind::need_more) {
    if (c.peer_done) return close(c);
    if (f.wants_continue && !c.continued) {
      static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      c.continued = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
    }
    // The head has a fixed deadline; a body only has to keep coming.
    c.deadline = f.head_done ? now + limits_.read_idle : c.head_due;
    return arm(c, EPOLLIN);
  }
  Exchange& ex = c.exchange;
  ex.request_ = c.framer.request_bytes(c.in, f.length);
  c.in.erase(0, f.length);
  c.framer.reset();
  ex.peer_ = &c.peer;
  ex.local_ = &c.local;
  ex.fd_ = c.fd;
  ex.write_idle_ = limits_.write_idle;
  ex.last_ = ++c.served >= limits_.keep_alive_max_count;
  ex.close_after_ = ex.broken_ = false;
  c.state = Connection::State::working;
  pool_->enqueue([this, &c] {
    (*work_)(c.exchange);
    c.exchange.request_.clear();
    c.exchange.flush(false);  // most answers go out at once, from here
    {
      std::lock_guard lock(answered_mu_);
      answered_.push_back(&c);
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_fd_, &one, sizeof one);
  });
}

void ConnectionLoop::refuse(Connection& c, int status, const char* error, Clock::time_point now) {
  const std::string body = nlohmann::json{{"error", error}}.dump(-1, ' ', false);
  Exchange& ex = c.exchange;
  ex.fd_ = c.fd;
  ex.out_ = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
            "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body;
  ex.sent_ = 0;
  ex.close_after_ = true;
  c.in.clear();
  c.state = Connection::State::sending;
  c.deadline = now + limits_.write_idle;
  send_pending(c, now);
}

void ConnectionLoop::finish_answered(Clock::time_point now) {
  std::vector<Connection*> done;
  {
    std::lock_guard lock(answered_mu_);
    done.swap(answered_);
  }
  for (Connection* c : done) {
    if (c->exchange.broken_) {
      close(*c);
      continue;
    }
    c->state = Connection::State::sending;
    c->deadline = now + limits_.write_idle;
    send_pending(*c, now);
  }
}

void ConnectionLoop::send_pending(Connection& c, Clock::time_point now) {
  Exchange& ex = c.exchange;
  const size_t before = ex.sent_;
  if (!ex.flush(false)) return close(c);
  if (ex.sent_ < ex.out_.size()) {
    if (ex.sent_ != before) c.deadline = now + limits_.write_idle;
    return arm(c, EPOLLOUT);
  }
  if (ex.close_after_) return linger(c, now);
  wait_for_request(c, now);
}

void ConnectionLoop::linger(Connection& c, Clock::time_point now) {
  ::shutdown(c.fd, SHUT_WR);
  if (c.peer_done) return close(c);
  c.state = Connection::State::lingering;
  c.lingered = 0;
  c.deadline = now + kLingerTime;
  arm(c, EPOLLIN);
}

void ConnectionLoop::drain(Connection& c) {
  char buf[kReadChunk];
  const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return arm(c, EPOLLIN);
  if (n <= 0 || (c.lingered += static_cast<size_t>(n)) > kLingerBytes) return close(c);
  arm(c, EPOLLIN);
}

void ConnectionLoop::sweep(Clock::time_point now) {
  std::vector<Connection*> expired;
  for (auto& [fd, c] : connections_)
    if (c->state != Connection::State::working && now >= c->deadline) expired.push_back(c.get());
  for (Connection* c : expired) close(*c);
  if (!accepting_ && now >= accept_again_) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &listen_fd_;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &ev);
    accepting_ = true;
  }
}

}  // namespace qlet::http
