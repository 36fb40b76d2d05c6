// The HTTP front: listens (through the connection loop), answers CORS
// preflights, dispatches to the router (or the page's files), turns failures
// into JSON error bodies and logs one line per request.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "http/connection_loop.h"
#include "http/cors.h"
#include "http/router.h"
#include "http/static_files.h"

namespace qlet::http {

inline constexpr int kListenBacklog = 1024;
inline constexpr time_t kKeepAliveIdleSeconds = 2;
inline constexpr size_t kKeepAliveMaxCount = 1000;
inline constexpr auto kHeadDeadline = std::chrono::seconds(5);  // a request's whole head
inline constexpr auto kReadTimeout = std::chrono::seconds(5);   // a body with no byte arriving
inline constexpr auto kWriteTimeout = std::chrono::seconds(5);  // an answer nobody reads
inline constexpr size_t kMaxHeaderCount = 100;
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr size_t kMaxBodyBytes = 12 * 1024 * 1024;
// Workers only run complete requests (the connection loop does the waiting),
// so a few dozen keep the group commit fed.
inline constexpr size_t kWorkerThreads = 64;

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::optional<std::string> ui_dir;
  std::vector<std::string> allow_origins;
};

// Consulted before routing; answering means the route is skipped (used to
// inject faults in development).
using Interceptor = std::function<std::optional<Reply>(const httplib::Request&)>;

class Server {
 public:
  Server(const Router& router, ServerOptions options, std::ostream& log);
  ~Server();

  // Binds the listening socket; returns the port. Throws with a clear message.
  int bind();
  void run();   // serves until stop()
  void stop();  // safe from any thread

  void set_interceptor(Interceptor i) { interceptor_ = std::move(i); }
  std::string origin() const;

 private:
  class Engine;
  void handle(const httplib::Request& req, httplib::Response& res);
  Reply route(const httplib::Request& req);
  void serve(Exchange& exchange);

  const Router& router_;
  ServerOptions options_;
  std::ostream& log_;
  Cors cors_;
  std::optional<StaticFiles> ui_;
  Interceptor interceptor_;
  std::unique_ptr<Engine> http_;
  ConnectionLoop loop_;
  int port_ = 0;
};

// The JSON error body for a failure thrown by a handler.
Reply error_reply(std::exception_ptr e, std::ostream& log);

}  // namespace qlet::http
