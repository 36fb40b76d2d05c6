#include "service_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "store/postgres.h"

namespace qlet::test {
namespace fs = std::filesystem;

std::string Response::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

fs::path make_temp_dir(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

bool TestDatabase::postgres() {
  const char* base = std::getenv("QLET_TEST_POSTGRES");
  return base && *base;
}

TestDatabase::TestDatabase(const fs::path& data_dir) {
  if (!postgres()) {
    where_ = (data_dir / "quillet.db").string();
    return;
  }
  const std::string base = std::getenv("QLET_TEST_POSTGRES");
  unsigned char bytes[8];
  std::ifstream("/dev/urandom", std::ios::binary).read(reinterpret_cast<char*>(bytes), sizeof bytes);
  name_ = "qlet_test_";
  for (unsigned char b : bytes) name_ += "0123456789abcdef"[b % 16];
  store::PgConn admin(base + "/postgres");
  admin.exec(("CREATE DATABASE " + name_).c_str());  // the name is ours: letters, digits, underscores
  where_ = base + "/" + name_;
}

TestDatabase::~TestDatabase() {
  if (name_.empty()) return;
  try {
    store::PgConn admin(std::string(std::getenv("QLET_TEST_POSTGRES")) + "/postgres");
    admin.exec(("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str());
  } catch (const std::exception&) {
    // The throwaway cluster goes with everything in it.
  }
}

std::vector<std::string> TestDatabase::args() const {
  if (name_.empty()) return {};
  return {"--database", where_};
}

ServiceProcess::ServiceProcess(std::vector<std::string> extra, bool dev)
    : extra_(std::move(extra)), dev_(dev), dir_(make_temp_dir("qlet-svc")),
      db_(std::make_shared<TestDatabase>(dir_ / "data")) {
  start();
}

ServiceProcess::ServiceProcess(const ServiceProcess& first, std::vector<std::string> extra)
    : extra_(std::move(extra)), dev_(first.dev_), dir_(first.dir_), owns_dir_(false), db_(first.db_) {
  static int n = 0;
  log_name_ = "stderr-" + std::to_string(++n) + ".log";
  start();
}

ServiceProcess::~ServiceProcess() {
  stop();
  if (!owns_dir_) return;
  db_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ServiceProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ServiceProcess::start() {
  std::vector<std::string> args = {QLET_SERVER_BINARY, "--port", "0", "--data", (dir_ / "data").string()};
  for (auto& a : db_->args()) args.push_back(a);
  if (dev_) {
    args.insert(args.end(), {"--dev", "--dev-codes", codes_file().string()});
  }
  args.insert(args.end(), extra_.begin(), extra_.end());
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    int err = open((dir_ / log_name_).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(err, 2);
    close(out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const auto colon = line.rfind(':');
  if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
    const int status = stop();
    throw std::runtime_error("service did not start (exit " + std::to_string(status) + "): '" + line + "' " + log());
  }
  port_ = std::stoi(line.substr(colon + 1));
}

int ServiceProcess::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ServiceProcess::log() const {
  std::ifstream in(dir_ / log_name_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Response ServiceProcess::request(const std::string& method, const std::string& path, const std::optional<json>& body,
                                 const std::string& token, const httplib::Headers& headers,
                                 const std::string& source) const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  if (!source.empty()) client.set_interface(source);  // a loopback address like 127.0.0.2
  httplib::Request req;
  req.method = method;
  req.path = path;
  req.headers = headers;
  if (!token.empty()) req.headers.emplace("Authorization", "Bearer " + token);
  if (body) {
    req.body = body->dump();
    req.headers.emplace("Content-Type", "application/json");
  }
  auto res = client.send(req);
  if (!res) throw std::runtime_error("request failed: " + method + " " + path);
  Response r{res->status, json::parse(res->body, nullptr, false), res->body, res->headers};
  if (r.body.is_discarded()) r.body = nullptr;
  return r;
}

std::string ServiceProcess::exchange(const std::string& bytes) const {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    throw std::runtime_error("cannot connect to the service");
  }
  timeval timeout{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the service may close early on a refused request
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  close(fd);
  return answer;
}

Response ServiceProcess::raw_post(const std::string& path, const std::string& data, const std::string& content_type,
                                  const std::string& token) const {
  httplib::Client client("127.0.0.1", port_);
  httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  auto res = client.Post(path.c_str(), headers, data, content_type.c_str());
  if (!res) throw std::runtime_error("request failed: POST " + path);
  Response r{res->status, json::parse(res->body, nullptr, false), res->body, res->headers};
  if (r.body.is_discarded()) r.body = nullptr;
  return r;
}

std::string ServiceProcess::latest_code(const std::string& target, const std::string& purpose) const {
  std::ifstream in(codes_file());
  std::string line, code;
  while (std::getline(in, line)) {
    json j = json::parse(line);
    if (j["target"] == target && j["purpose"] == purpose) code = j["code"];
  }
  if (code.empty()) throw std::runtime_error("no code for " + target);
  return code;
}

std::string ServiceProcess::sign_in(const std::string& target, const std::string& kind, const std::string& device) {
  auto sent = post("/api/auth/code", {{"kind", kind}, {"target", target}, {"purpose", "login"}});
  if (sent.status != 200) throw std::runtime_error("code request failed: " + sent.raw);
  auto res = post("/api/auth/login-code", {{"kind", kind},
                                           {"target", target},
                                           {"code", latest_code(target)},
                                           {"agree", true},
                                           {"deviceId", device},
                                           {"deviceName", "Mac"}});
  if (res.status != 200) throw std::runtime_error("sign-in failed: " + res.raw);
  return res.body["token"]["token"];
}

void ServiceProcess::verify(const std::string& token, const std::string& target, const std::string& kind) {
  auto sent = post("/api/auth/code", {{"kind", kind}, {"target", target}, {"purpose", "verify"}}, token);
  if (sent.status != 200) throw std::runtime_error("verify code request failed: " + sent.raw);
  auto res = post("/api/me/verify", {{"kind", kind}, {"target", target}, {"code", latest_code(target, "verify")}},
                  token);
  if (res.status != 200) throw std::runtime_error("verify failed: " + res.raw);
}

void ServiceProcess::advance_clock(int64_t ms) const {
  auto res = post("/dev/clock", {{"advanceMs", ms}});
  if (res.status != 200) throw std::runtime_error("advancing the clock failed: " + res.raw);
}

Response ServiceProcess::capture(const std::string& token, const std::string& content,
                                 const std::string& client_id) const {
  return post("/api/fragments",
              {{"content", content}, {"channel", "hotkey"}, {"clientId", client_id},
               {"capturedAt", "2026-12-20T10:00:00.000Z"}},
              token);
}

}  // namespace qlet::test
