#include "http/server.h"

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

Server::Server(const Router& router, ServerOptions options, std::ostream& log)
    : router_(router), options_(std::move(options)), log_(log) {
  if (options_.ui_dir) ui_.emplace(*options_.ui_dir);
  cors_.allow("quillet://localhost");
  for (const auto& o : options_.allow_origins) cors_.allow(o);

  // Every connection holds a worker while it is kept alive; size the pool for
  // many concurrent clients.
  http_.new_task_queue = [] { return new httplib::ThreadPool(128); };
  http_.set_payload_max_length(12 * 1024 * 1024);
  // httplib's default also sets SO_REUSEPORT, which would let a second
  // instance share a busy port silently.
  http_.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listen_socket_ = sock;
  });
  http_.set_keep_alive_max_count(1000);
  // An idle kept-alive connection holds a worker: let it go soon.
  http_.set_keep_alive_timeout(kKeepAliveIdleSeconds);
  http_.set_read_timeout(kReadTimeoutSeconds, 0);
  // Small JSON answers must not wait for Nagle's algorithm.
  http_.set_tcp_nodelay(true);
  // Runs before the body is read: a compressed body is refused before the
  // library could inflate it past the size limit.
  http_.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&res](int status, const char* error) {
      res.status = status;
      res.set_header("Cache-Control", "no-store");
      res.set_content(json{{"error", error}}.dump(-1, ' ', false), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    };
    size_t header_bytes = 0;
    for (const auto& [k, v] : req.headers) header_bytes += k.size() + v.size() + 4;
    if (req.headers.size() > kMaxHeaderCount || header_bytes > kMaxHeaderBytes)
      return refuse(431, "请求头太大");
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (encoding.empty() || encoding == "identity") return httplib::Server::HandlerResponse::Unhandled;
    return refuse(415, "不支持压缩的请求内容");
  });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  http_.Get(".*", handler);
  http_.Post(".*", handler);
  http_.Put(".*", handler);
  http_.Patch(".*", handler);
  http_.Delete(".*", handler);
  http_.Options(".*", handler);
  http_.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
    Reply r = error_reply(e, log_);
    res.status = r.status;
    res.set_content(r.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
  });
}

int Server::bind() {
  if (options_.port == 0) {
    port_ = http_.bind_to_any_port(options_.host);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + options_.host + ": no free port");
  } else {
    if (!http_.bind_to_port(options_.host, options_.port))
      throw std::runtime_error("cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                               " (the port is in use or the address is not available)");
    port_ = options_.port;
  }
  // The library listens with a backlog of 5; a burst of new clients must
  // queue, not be refused. Listening again only raises the backlog.
  if (listen_socket_ >= 0) ::listen(listen_socket_, kListenBacklog);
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

void Server::run() { http_.listen_after_bind(); }

void Server::stop() { http_.stop(); }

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
