// SQLite access for the service: connections with cached prepared statements,
// values always bound as parameters, and a database object that serialises
// writes through group commit and hands out pooled read connections.
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qlet::store {

struct Migration;

// A failed SQLite call. `unavailable()` is true for conditions that a retry
// may cure (busy, locked, disk full, I/O); the HTTP layer answers those 503.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }
  bool unavailable() const;

 private:
  int code_;
};

struct Null {};
inline constexpr Null null{};

// One use of a cached prepared statement; resets it when it goes away.
class Stmt {
 public:
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  void bind(int i, std::string_view v);
  void bind(int i, const std::string& v) { bind(i, std::string_view(v)); }
  void bind(int i, const char* v) { bind(i, std::string_view(v)); }
  void bind(int i, int64_t v);
  void bind(int i, int v) { bind(i, static_cast<int64_t>(v)); }
  void bind(int i, bool v) { bind(i, static_cast<int64_t>(v)); }
  void bind(int i, double v);
  void bind(int i, Null);
  template <class T>
  void bind(int i, const std::optional<T>& v) {
    if (v) bind(i, *v); else bind(i, null);
  }

  // Advances to the next row; false when done.
  bool next();

  std::string text(int col) const;
  int64_t integer(int col) const;
  double real(int col) const;
  bool is_null(int col) const;

 private:
  sqlite3_stmt* s_;
};

class Conn {
 public:
  Conn(const std::string& path, bool read_only);
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  ~Conn();

  // Prepares (once per connection) and binds the arguments as ?1, ?2, ...
  // A statement's text must not be used again while a Stmt of it is alive.
  template <class... A>
  Stmt query(std::string_view sql, const A&... args) {
    Stmt s(prepare(sql));
    int i = 0;
    (s.bind(++i, args), ...);
    return s;
  }

  // Runs a statement to completion; returns the number of rows changed.
  template <class... A>
  int run(std::string_view sql, const A&... args) {
    Stmt s = query(sql, args...);
    while (s.next()) {
    }
    return sqlite3_changes(db_);
  }

  // First column of the first row, if any.
  template <class... A>
  std::optional<int64_t> integer(std::string_view sql, const A&... args) {
    Stmt s = query(sql, args...);
    if (!s.next() || s.is_null(0)) return std::nullopt;
    return s.integer(0);
  }
  template <class... A>
  std::optional<std::string> text(std::string_view sql, const A&... args) {
    Stmt s = query(sql, args...);
    if (!s.next() || s.is_null(0)) return std::nullopt;
    return s.text(0);
  }

  // Fixed SQL only (schema, transaction control); never built from input.
  void exec(const char* sql);

  sqlite3* handle() { return db_; }

 private:
  sqlite3_stmt* prepare(std::string_view sql);
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// The service's database file. Writes go through `write`, which batches
// concurrent callers into one transaction (each in its own savepoint, so one
// failing job does not undo the others) and returns only after the COMMIT.
// Reads run on pooled connections in a read transaction, so they see one
// consistent snapshot and never wait for a writer (WAL). A write job must not
// call write() again (it throws std::logic_error): use the job's connection.
class Database {
 public:
  // Background writes (organising) never share a transaction with normal
  // ones (captures and other requests), and a waiting normal batch goes
  // first; the two take turns, so neither starves the other.
  enum class Priority { normal, background };

  Database(const std::string& path, const std::vector<Migration>& migrations);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  template <class F>
  auto write(F&& f, Priority priority = Priority::normal) {
    using R = std::invoke_result_t<F&, Conn&>;
    if constexpr (std::is_void_v<R>) {
      submit([&](Conn& c) { f(c); }, priority);
    } else {
      std::optional<R> out;
      submit([&](Conn& c) { out.emplace(f(c)); }, priority);
      return std::move(*out);
    }
  }

  template <class F>
  auto read(F&& f) {
    Lease lease(*this);
    lease.conn->exec("BEGIN");
    struct End {
      Conn* c;
      ~End() { sqlite3_exec(c->handle(), "COMMIT", nullptr, nullptr, nullptr); }
    } end{lease.conn.get()};
    return f(*lease.conn);
  }

  const std::string& path() const { return path_; }

  // Write jobs waiting for a batch, not counting the one being committed.
  std::size_t queued();

 private:
  struct Job {
    std::function<void(Conn&)> run;
    std::exception_ptr error;
    bool done = false;
  };
  struct Lease {
    explicit Lease(Database& db);
    ~Lease();
    Database& db;
    std::unique_ptr<Conn> conn;
  };

  void submit(std::function<void(Conn&)> run, Priority priority);
  std::vector<Job*> next_batch();
  void commit_batch(std::vector<Job*>& batch);

  std::string path_;
  std::unique_ptr<Conn> writer_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job*> queue_, background_;
  bool leading_ = false;
  bool background_turn_ = false;
  std::mutex pool_mu_;
  std::vector<std::unique_ptr<Conn>> pool_;
};

}  // namespace qlet::store
