// The connections of the service: one thread waits on all of them with
// epoll, reads each request whole (head within a deadline, within the caps)
// and only then hands it to a worker; answers a worker leaves unsent are
// finished here too. So a slow, idle or stalled client holds a socket and a
// few kilobytes, never a worker.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/request_framing.h"

namespace httplib {
class ThreadPool;
}

namespace qlet::http {

struct ConnectionLimits {
  FramingLimits framing;
  std::chrono::milliseconds head_deadline;    // from the moment a connection waits for a request
  std::chrono::milliseconds keep_alive_idle;  // a kept-alive connection with no next request
  std::chrono::milliseconds read_idle;        // a body with no byte arriving
  std::chrono::milliseconds write_idle;       // an answer with no byte taken
  size_t keep_alive_max_count;                // requests on one connection
};

struct Endpoint {
  std::string ip;
  int port = 0;
};

// One complete request on its way through a worker, and its answer back.
class Exchange {
 public:
  const std::string& request() const { return request_; }
  const Endpoint& peer() const { return *peer_; }
  const Endpoint& local() const { return *local_; }
  int socket() const { return fd_; }
  // The last request this connection may carry.
  bool last() const { return last_; }
  // Queues answer bytes; a large answer is sent from here as it grows.
  // False once the client is gone or stopped reading for too long.
  bool write(const char* data, size_t size);
  bool writable() const { return !broken_; }
  // The connection closes once this answer is out.
  void close_after() { close_after_ = true; }

 private:
  friend class ConnectionLoop;
  bool flush(bool wait);

  std::string request_;
  const Endpoint* peer_ = nullptr;
  const Endpoint* local_ = nullptr;
  int fd_ = -1;
  bool last_ = false;
  bool close_after_ = false;
  bool broken_ = false;
  std::chrono::milliseconds write_idle_{0};
  std::string out_;
  size_t sent_ = 0;
};

class ConnectionLoop {
 public:
  using Worker = std::function<void(Exchange&)>;

  // `workers` threads answer the requests; this thread only moves bytes.
  ConnectionLoop(ConnectionLimits limits, int backlog, size_t workers);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;

  // Listens on host:port (0 picks a free one); returns the port, or 0 when
  // nothing could be bound.
  int listen(const std::string& host, int port);
  // Serves until stop(), each complete request through `work`; requests a
  // worker has already taken are answered before it returns.
  void run(const Worker& work);
  void stop();  // safe from any thread, before or during run()

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void accept_all(Clock::time_point now);
  void pause_accepting(Clock::time_point now);
  void on_event(Connection& c, Clock::time_point now);
  void on_readable(Connection& c, Clock::time_point now);
  void take_request(Connection& c, Clock::time_point now);
  void refuse(Connection& c, int status, const char* error, Clock::time_point now);
  void finish_answered(Clock::time_point now);
  void send_pending(Connection& c, Clock::time_point now);
  void wait_for_request(Connection& c, Clock::time_point now);
  void linger(Connection& c, Clock::time_point now);
  void drain(Connection& c);
  void arm(Connection& c, uint32_t events);
  void close(Connection& c);
  void sweep(Clock::time_point now);

  ConnectionLimits limits_;
  int backlog_;
  size_t workers_;
  size_t max_connections_;
  int listen_fd_ = -1;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stopping_{false};
  bool accepting_ = true;
  Clock::time_point accept_again_{};
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  const Worker* work_ = nullptr;
  httplib::ThreadPool* pool_ = nullptr;
  std::mutex answered_mu_;
  std::vector<Connection*> answered_;  // handed back by the workers
};

}  // namespace qlet::http
