// Starts quillet-server (QLET_SERVER_BINARY) on a free loopback port with a
// temporary data directory, and talks to it over real HTTP. Used by the tests
// and the benchmark.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qlet::test {

using nlohmann::json;

struct Response {
  int status = 0;
  json body;  // null when the body is not JSON
  std::string raw;
  httplib::Headers headers;
  std::string header(const std::string& name) const;
};

// A fresh database for one service: the SQLite file under its data
// directory, or, when QLET_TEST_POSTGRES names a PostgreSQL server
// ("postgresql://USER@HOST:PORT"), a new database there, dropped afterwards.
class TestDatabase {
 public:
  explicit TestDatabase(const std::filesystem::path& data_dir);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  // The file or the postgresql:// address.
  const std::string& where() const { return where_; }
  // What the service's command line needs for it.
  std::vector<std::string> args() const;
  static bool postgres();

 private:
  std::string where_, name_;
};

class ServiceProcess {
 public:
  // `extra` is appended to --port 0 --data DIR --dev --dev-codes FILE.
  explicit ServiceProcess(std::vector<std::string> extra = {}, bool dev = true);
  // Another instance beside `first`: the same data directory and database.
  ServiceProcess(const ServiceProcess& first, std::vector<std::string> extra);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;

  void start();
  // SIGTERM and wait; returns the exit status.
  int stop();
  // SIGKILL: the instance dies mid-work, as in a crash.
  void kill_now();
  void restart() { stop(); start(); }

  int port() const { return port_; }
  // The running service's process id (-1 when stopped), for benchmarks that watch it.
  int pid() const { return pid_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& dir() const { return dir_; }
  // The database the service keeps its data in: a file or a postgresql:// address.
  const std::string& database() const { return db_->where(); }
  std::filesystem::path codes_file() const { return dir_ / "codes.jsonl"; }
  // Everything the service wrote on standard error so far (after stop()).
  std::string log() const;

  Response request(const std::string& method, const std::string& path, const std::optional<json>& body = {},
                   const std::string& token = {}, const httplib::Headers& headers = {},
                   const std::string& source = {}) const;
  Response get(const std::string& path, const std::string& token = {}) const { return request("GET", path, {}, token); }
  Response post(const std::string& path, const json& body, const std::string& token = {}) const {
    return request("POST", path, body, token);
  }
  Response del(const std::string& path, const std::string& token = {}) const {
    return request("DELETE", path, {}, token);
  }
  // Sends `bytes` as they are on a fresh connection and returns everything
  // the service answered until it closed (ask with "Connection: close").
  std::string exchange(const std::string& bytes) const;
  Response raw_post(const std::string& path, const std::string& data, const std::string& content_type,
                    const std::string& token) const;

  // The newest code delivered to `target` for `purpose`.
  std::string latest_code(const std::string& target, const std::string& purpose = "login") const;
  // Requests a code and signs in with it; returns the token.
  std::string sign_in(const std::string& target, const std::string& kind = "email",
                      const std::string& device = "web-test0001");
  // Passes the identity check for the session behind `token`.
  void verify(const std::string& token, const std::string& target, const std::string& kind = "email");
  // A capture with the given client id; returns the response.
  // Moves the service's clock forward (development mode).
  void advance_clock(int64_t ms) const;

  Response capture(const std::string& token, const std::string& content, const std::string& client_id) const;

 private:
  std::vector<std::string> extra_;
  bool dev_;
  std::filesystem::path dir_;
  bool owns_dir_ = true;
  std::shared_ptr<TestDatabase> db_;
  std::string log_name_ = "stderr.log";
  int pid_ = -1;
  int port_ = 0;
};

std::filesystem::path make_temp_dir(const std::string& prefix);

}  // namespace qlet::test
