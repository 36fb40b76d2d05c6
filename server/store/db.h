// The service's database, whichever engine holds it: connections with
// cached prepared statements and values always bound as parameters (?1, ?2,
// ... in the SQL text), and a database object that runs write jobs in
// transactions and read jobs on consistent snapshots. SQLite (store/sqlite.h)
// is the embedded default; PostgreSQL (store/postgres.h) lets several
// instances share one database.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qlet::store {

struct Migration;

// A failed database call. `unavailable()` is true for conditions that a retry
// may cure (busy, locked, disk full, I/O, a lost connection); the HTTP layer
// answers those 503.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what, bool unavailable)
      : std::runtime_error(what), code_(code), unavailable_(unavailable) {}
  int code() const { return code_; }
  bool unavailable() const { return unavailable_; }

 private:
  int code_;
  bool unavailable_;
};

struct Null {};
inline constexpr Null null{};

enum class Dialect { sqlite, postgres };

// What a backend's prepared statement does; used through Stmt.
class Statement {
 public:
  virtual ~Statement() = default;
  virtual void bind_text(int i, std::string_view v) = 0;
  virtual void bind_integer(int i, int64_t v) = 0;
  virtual void bind_real(int i, double v) = 0;
  virtual void bind_null(int i) = 0;
  virtual bool next() = 0;
  virtual std::string text(int col) const = 0;
  virtual int64_t integer(int col) const = 0;
  virtual double real(int col) const = 0;
  virtual bool is_null(int col) const = 0;
  // Back to unbound and unexecuted, ready for the next use.
  virtual void reset() = 0;
};

// One use of a cached prepared statement; resets it when it goes away.
class Stmt {
 public:
  explicit Stmt(Statement* s) : s_(s) {}
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() {
    if (s_) s_->reset();
  }

  void bind(int i, std::string_view v) { s_->bind_text(i, v); }
  void bind(int i, const std::string& v) { s_->bind_text(i, v); }
  void bind(int i, const char* v) { s_->bind_text(i, v); }
  void bind(int i, int64_t v) { s_->bind_integer(i, v); }
  void bind(int i, int v) { s_->bind_integer(i, v); }
  void bind(int i, bool v) { s_->bind_integer(i, v ? 1 : 0); }
  void bind(int i, double v) { s_->bind_real(i, v); }
  void bind(int i, Null) { s_->bind_null(i); }
  template <class T>
  void bind(int i, const std::optional<T>& v) {
    if (v) bind(i, *v); else bind(i, null);
  }

  // Advances to the next row; false when done.
  bool next() { return s_->next(); }

  std::string text(int col) const { return s_->text(col); }
  // Booleans (a comparison's result) read as 1 and 0 in both engines.
  int64_t integer(int col) const { return s_->integer(col); }
  double real(int col) const { return s_->real(col); }
  bool is_null(int col) const { return s_->is_null(col); }

 private:
  Statement* s_;
};

class Conn {
 public:
  Conn() = default;
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  virtual ~Conn() = default;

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
    return changes();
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
  // May hold several statements.
  virtual void exec(const char* sql) = 0;
  // Ends an open transaction without its changes; never throws.
  virtual void rollback() noexcept = 0;

  // For the few statements the two engines spell differently (locking
  // clauses, JSON access); such SQL is still fixed text.
  virtual Dialect dialect() const = 0;

 protected:
  virtual Statement* prepare(std::string_view sql) = 0;
  // Rows changed by the statement that ran last.
  virtual int changes() = 0;
};

// The database. Writes go through `write`, which runs the job in a
// transaction and returns only after the COMMIT; a throw undoes the job's
// changes alone. Reads run in a read transaction, so they see one consistent
// snapshot. A write job must not call write() again (it throws
// std::logic_error): use the job's connection. A job may run more than once
// when the engine asks for a retry (PostgreSQL's serialization failures), so
// it keeps its effects inside the database and its results in what it returns.
class Database {
 public:
  // Background writes (organising) are long: at most one of them shares a
  // transaction with the normal ones (captures and other requests) queued
  // beside it and those that queue while it runs, so a capture waits for one
  // of them at most, and for no commit of its own after it.
  enum class Priority { normal, background };

  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  virtual ~Database() = default;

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
    using R = std::invoke_result_t<F&, Conn&>;
    if constexpr (std::is_void_v<R>) {
      snapshot([&](Conn& c) { f(c); });
    } else {
      std::optional<R> out;
      snapshot([&](Conn& c) { out.emplace(f(c)); });
      return std::move(*out);
    }
  }

  // Write jobs of this process waiting for a transaction.
  virtual std::size_t queued() = 0;
  // True when other processes may share this database (PostgreSQL).
  virtual bool shared() const = 0;

 protected:
  virtual void submit(std::function<void(Conn&)> run, Priority priority) = 0;
  virtual void snapshot(std::function<void(Conn&)> run) = 0;
};

// "postgresql://..." or "postgres://..." opens that PostgreSQL database;
// anything else is the path of an SQLite file. Runs the migrations.
std::unique_ptr<Database> open_database(const std::string& where, const std::vector<Migration>& migrations);
bool is_postgres_url(std::string_view where);
// One connection outside any Database, for tools and tests that look inside.
std::unique_ptr<Conn> connect(const std::string& where);
std::unique_ptr<Conn> connect_read_only(const std::string& where);

}  // namespace qlet::store
