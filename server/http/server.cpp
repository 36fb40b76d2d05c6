#include "http/server.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sstream>

#include "http/error.h"
#include "store/db.h"

namespace qlet::http {
namespace {

std::mutex log_mu;

void log_line(std::ostream& log, const std::string& line) {
  std::lock_guard lock(log_mu);
  log << line << '\n' << std::flush;
}

// API paths answer JSON even when nothing matches; everything else may be a page file.
bool is_api(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

// The page loads only its own files and talks only to this origin; no other
// site may frame it.
constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'self'; "
    "form-action 'self'; frame-ancestors 'none'";

}  // namespace

Reply error_reply(std::exception_ptr e, std::ostream& log) {
  try {
    std::rethrow_exception(e);
  } catch (const Error& err) {
    json body{{"error", err.what()}};
    if (err.need_verify()) body["needVerify"] = true;
    return Reply(body, err.status());
  } catch (const store::Error& err) {
    log_line(log, std::string("database error: ") + err.what());
    if (err.unavailable()) return Reply(json{{"error", "服务暂时繁忙，请稍后重试"}}, 503);
    return Reply(json{{"error", "服务器内部错误"}}, 500);
  } catch (const json::exception&) {
    // A body member of the wrong type.
    return Reply(json{{"error", "请求内容格式不对"}}, 400);
  } catch (const std::exception& err) {
    log_line(log, std::string("internal error: ") + err.what());
    return Reply(json{{"error", "服务器内部错误"}}, 500);
  }
}

// httplib parses each request and writes its answer, exactly as it would on
// its own sockets; it only never sees a connection, so none of its threads
// waits on a client.
class Server::Engine : public httplib::Server {
 public:
  // False when the connection must close after this answer.
  bool process(httplib::Stream& stream, bool last) {
    bool closed = false;
    return process_request(stream, last, closed, nullptr) && !closed && !last;
  }
};

namespace {

// A request already read whole, and its answer going out through the
// connection loop.
class ExchangeStream final : public httplib::Stream {
 public:
  explicit ExchangeStream(Exchange& ex) : ex_(ex) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return ex_.writable(); }
  ssize_t read(char* ptr, size_t size) override {
    const std::string& in = ex_.request();
    const size_t n = std::min(size, in.size() - pos_);
    std::copy_n(in.data() + pos_, n, ptr);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    return ex_.write(ptr, size) ? static_cast<ssize_t>(size) : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = ex_.peer().ip;
    port = ex_.peer().port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = ex_.local().ip;
    port = ex_.local().port;
  }
  socket_t socket() const override { return ex_.socket(); }

 private:
  Exchange& ex_;
  size_t pos_ = 0;
};

ConnectionLimits connection_limits() {
  return ConnectionLimits{FramingLimits{kMaxHeaderBytes, kMaxHeaderCount, kMaxBodyBytes},
                          kHeadDeadline,
                          std::chrono::seconds(kKeepAliveIdleSeconds),
                          kReadTimeout,
                          kWriteTimeout,
                          kKeepAliveMaxCount};
}

}  // namespace

Server::Server(const Router& router, ServerOptions options, std::ostream& log)
    : router_(router),
      options_(std::move(options)),
      log_(log),
      http_(std::make_unique<Engine>()),
      loop_(connection_limits(), kListenBacklog, kWorkerThreads) {
  if (options_.ui_dir) ui_.emplace(*options_.ui_dir);
  cors_.allow("quillet://localhost");
  for (const auto& o : options_.allow_origins) cors_.allow(o);

  http_->set_payload_max_length(kMaxBodyBytes);
  // Named in each answer's Keep-Alive header; the loop enforces both.
  http_->set_keep_alive_max_count(kKeepAliveMaxCount);
  http_->set_keep_alive_timeout(kKeepAliveIdleSeconds);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  http_->Get(".*", handler);
  http_->Post(".*", handler);
  http_->Put(".*", handler);
  http_->Patch(".*", handler);
  http_->Delete(".*", handler);
  http_->Options(".*", handler);
  http_->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
    Reply r = error_reply(e, log_);
    res.status = r.status;
    res.set_content(r.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
  });
}

Server::~Server() = default;

int Server::bind() {
  port_ = loop_.listen(options_.host, options_.port);
  if (port_ <= 0) {
    if (options_.port == 0) throw std::runtime_error("cannot listen on " + options_.host + ": no free port");
    throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                             " (the port is in use or the address is not available)");
  }
  const std::string port = std::to_string(port_);
  cors_.allow(origin());
  cors_.allow("http://127.0.0.1:" + port);
  cors_.allow("http://localhost:" + port);
  return port_;
}

std::string Server::origin() const {
  const bool v6 = options_.host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + options_.host + "]" : options_.host) + ":" + std::to_string(port_);
}

void Server::run() {
  loop_.run([this](Exchange& ex) { serve(ex); });
}

void Server::stop() { loop_.stop(); }

void Server::serve(Exchange& exchange) {
  ExchangeStream stream(exchange);
  if (!http_->process(stream, exchange.last())) exchange.close_after();
}

Reply Server::route(const httplib::Request& req) {
  if (interceptor_)
    if (auto r = interceptor_(req)) return *r;
  try {
    return router_.dispatch(req);
  } catch (const Error& e) {
    if (e.status() != 404 || is_api(req.path) || !ui_ || req.method != "GET") throw;
  }
  if (auto file = ui_->serve(req.path)) return *file;
  // Addresses the page handles itself fall back to the entry page.
  if (req.path.find('.', req.path.rfind('/')) == std::string::npos)
    if (auto index = ui_->serve("/")) return *index;
  throw Error(404, "找不到这个文件");
}

void Server::handle(const httplib::Request& req, httplib::Response& res) {
  const auto start = std::chrono::steady_clock::now();
  if (!cors_.preflight(req, res)) {
    cors_.decorate(req, res);
    Reply r;
    try {
      r = route(req);
    } catch (...) {
      r = error_reply(std::current_exception(), log_);
    }
    res.status = r.status;
    for (auto& [k, v] : r.headers) res.set_header(k.c_str(), v);
    if (r.raw) {
      res.set_content(std::move(*r.raw), r.content_type.c_str());
    } else {
      res.set_content(r.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    }
    // Answers hold one user's data: no cache along the way may keep them.
    if (is_api(req.path)) res.set_header("Cache-Control", "no-store");
    else if (ui_ && r.content_type.rfind("text/html", 0) == 0) res.set_header("Content-Security-Policy", kPagePolicy);
  }
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::ostringstream line;
  line.setf(std::ios::fixed);
  line.precision(1);
  line << req.method << ' ' << req.path << ' ' << res.status << ' ' << ms << "ms";
  log_line(log_, line.str());
}

}  // namespace qlet::http
