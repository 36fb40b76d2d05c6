#include "store/postgres.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "store/migrate.h"

namespace qlet::store {
namespace {

constexpr Oid kInt8 = 20;
constexpr Oid kFloat8 = 701;
// Serialization failures are retried this many times before the job fails
// as "unavailable" (503, which a client retries).
constexpr int kMaxAttempts = 30;
constexpr int kUniqueRetries = 3;
// Held while an instance migrates, so instances starting together apply each
// migration once.
constexpr int64_t kMigrationLock = 0x71'6c'65'74;  // "qlet"

thread_local bool in_write_job = false;

std::string sqlstate_of(const PGresult* r) {
  const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  return s ? s : "";
}

bool retryable(const std::string& state) { return state == "40001" || state == "40P01"; }

bool unavailable_state(const std::string& state) {
  // Connection (08), resources (53), operator intervention (57), system (58),
  // and conflicts that outlived the retries.
  return state.empty() || state.rfind("08", 0) == 0 || state.rfind("53", 0) == 0 || state.rfind("57", 0) == 0 ||
         state.rfind("58", 0) == 0 || retryable(state);
}

// The SQLSTATE rides in the error code's place as a number (e.g. 40001);
// non-numeric classes fold to 0.
class PgError : public Error {
 public:
  PgError(const std::string& state, const std::string& what)
      : Error(std::atoi(state.c_str()), what, unavailable_state(state)), state_(state) {}
  const std::string& state() const { return state_; }

 private:
  std::string state_;
};

[[noreturn]] void fail(PGconn* conn, const PGresult* r, const std::string& what) {
  std::string msg = what + ": ";
  const char* m = r ? PQresultErrorMessage(r) : nullptr;
  msg += m && *m ? m : PQerrorMessage(conn);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  throw PgError(r ? sqlstate_of(r) : "", msg);
}

void quiet(void*, const char*) {}

// `r` when it holds an answer; otherwise frees it and throws.
PGresult* checked(PGconn* conn, PGresult* r, const char* what) {
  const ExecStatusType st = PQresultStatus(r);
  if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return r;
  try {
    fail(conn, r, what);
  } catch (...) {
    PQclear(r);
    throw;
  }
}

}  // namespace

std::string postgres_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char ch = sql[i];
    if (quote) {
      if (ch == quote) quote = 0;
      out += ch;
    } else if (ch == '\'' || ch == '"') {
      quote = ch;
      out += ch;
    } else if (ch == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
      out += '$';
    } else {
      out += ch;
    }
  }
  return out;
}

class PgConn::Prepared final : public Statement {
 public:
  Prepared(PgConn& conn, std::string sql) : conn_(conn), sql_(std::move(sql)) {}
  ~Prepared() override { clear(); }

  void bind_text(int i, std::string_view v) override { set(i, std::string(v), 0); }
  void bind_integer(int i, int64_t v) override { set(i, std::to_string(v), kInt8); }
  void bind_real(int i, double v) override {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    set(i, buf, kFloat8);
  }
  void bind_null(int i) override {
    grow(i);
    values_[i - 1].reset();
    types_[i - 1] = 0;
  }

  bool next() override {
    if (!result_) {
      std::vector<const char*> values;
      for (const auto& v : values_) values.push_back(v ? v->c_str() : nullptr);
      result_ = conn_.execute(sql_, types_, values);
      row_ = -1;
    }
    return ++row_ < PQntuples(result_);
  }

  std::string text(int col) const override {
    return std::string(PQgetvalue(result_, row_, col), static_cast<size_t>(PQgetlength(result_, row_, col)));
  }
  int64_t integer(int col) const override {
    const char* v = PQgetvalue(result_, row_, col);
    if (v[0] == 't' && v[1] == 0) return 1;  // a boolean
    if (v[0] == 'f' && v[1] == 0) return 0;
    return std::strtoll(v, nullptr, 10);
  }
  double real(int col) const override { return std::strtod(PQgetvalue(result_, row_, col), nullptr); }
  bool is_null(int col) const override { return PQgetisnull(result_, row_, col) != 0; }

  void reset() override { clear(); }

 private:
  void grow(int i) {
    if (static_cast<size_t>(i) > values_.size()) {
      values_.resize(static_cast<size_t>(i));
      types_.resize(static_cast<size_t>(i), 0);
    }
  }
  void set(int i, std::string v, Oid type) {
    grow(i);
    values_[i - 1] = std::move(v);
    types_[i - 1] = type;
  }
  void clear() {
    if (result_) PQclear(result_);
    result_ = nullptr;
    values_.clear();
    types_.clear();
  }

  PgConn& conn_;
  std::string sql_;
  std::vector<std::optional<std::string>> values_;
  std::vector<Oid> types_;  // 0 lets the server infer the type from the statement
  PGresult* result_ = nullptr;
  int row_ = -1;
};

PgConn::PgConn(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string msg = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn_);
    while (!msg.empty() && msg.back() == '\n') msg.pop_back();
    PQfinish(conn_);
    conn_ = nullptr;
    throw PgError("08001", msg);
  }
  PQsetNoticeProcessor(conn_, quiet, nullptr);
  exec("SET TIME ZONE 'UTC'");
}

PgConn::~PgConn() {
  cache_.clear();
  if (conn_) PQfinish(conn_);
}

void PgConn::exec(const char* sql) { PQclear(checked(conn_, PQexec(conn_, sql), "exec")); }

void PgConn::rollback() noexcept { PQclear(PQexec(conn_, "ROLLBACK")); }

Statement* PgConn::prepare(std::string_view sql) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
  auto p = std::make_unique<Prepared>(*this, postgres_placeholders(sql));
  return cache_.emplace(std::move(key), std::move(p)).first->second.get();
}

PGresult* PgConn::execute(const std::string& sql, const std::vector<Oid>& types,
                          const std::vector<const char*>& values) {
  std::string key = sql;
  key += '\x1f';
  for (Oid t : types) key += std::to_string(t) + ",";
  auto it = prepared_names_.find(key);
  if (it == prepared_names_.end()) {
    // Appended, not "q" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
    std::string name = std::to_string(prepared_names_.size());
    name.insert(0, 1, 'q');
    PQclear(checked(conn_, PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.data()),
                    "prepare"));
    it = prepared_names_.emplace(std::move(key), std::move(name)).first;
  }
  PGresult* r = checked(conn_,
                        PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                       nullptr, nullptr, 0),
                        "step");
  const char* n = PQcmdTuples(r);
  changes_ = n && *n ? std::atoi(n) : 0;
  return r;
}

PgDatabase::PgDatabase(const std::string& url, const std::vector<Migration>& migrations) : url_(url) {
  auto conn = std::make_unique<PgConn>(url_);
  conn->run("SELECT pg_advisory_lock(?1)", kMigrationLock);
  try {
    migrate(*conn, migrations);
  } catch (...) {
    conn->run("SELECT pg_advisory_unlock(?1)", kMigrationLock);
    throw;
  }
  conn->run("SELECT pg_advisory_unlock(?1)", kMigrationLock);
  give_back(std::move(conn));
}

PgDatabase::~PgDatabase() = default;

std::unique_ptr<PgConn> PgDatabase::take() {
  {
    std::lock_guard lock(pool_mu_);
    if (!pool_.empty()) {
      auto conn = std::move(pool_.back());
      pool_.pop_back();
      return conn;
    }
  }
  return std::make_unique<PgConn>(url_);
}

void PgDatabase::give_back(std::unique_ptr<PgConn> conn) {
  // A connection the server dropped is not kept; the next job opens another.
  if (conn->broken()) return;
  std::lock_guard lock(pool_mu_);
  pool_.push_back(std::move(conn));
}

void PgDatabase::snapshot(std::function<void(Conn&)> run) {
  auto conn = take();
  try {
    conn->exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    run(*conn);
    conn->exec("COMMIT");
  } catch (...) {
    conn->rollback();
    give_back(std::move(conn));
    throw;
  }
  give_back(std::move(conn));
}

void PgDatabase::submit(std::function<void(Conn&)> run, Priority) {
  if (in_write_job) throw std::logic_error("a write job called write() again; use its connection");
  ++waiting_;
  std::unique_ptr<PgConn> conn;
  try {
    conn = take();
  } catch (...) {
    --waiting_;
    throw;
  }
  --waiting_;
  std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 1;; ++attempt) {
    try {
      conn->exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
      in_write_job = true;
      run(*conn);
      in_write_job = false;
      conn->exec("COMMIT");
      give_back(std::move(conn));
      return;
    } catch (const PgError& e) {
      in_write_job = false;
      conn->rollback();
      // A unique key a concurrent transaction took: the job's own check
      // (is this client id stored?) sees that row when run again. Checks
      // through an index usually turn this into a serialization failure;
      // not every plan does.
      const bool taken_key = e.state() == "23505" && attempt <= kUniqueRetries;
      if (!(retryable(e.state()) || taken_key) || attempt == kMaxAttempts || conn->broken()) {
        give_back(std::move(conn));
        throw;
      }
    } catch (...) {
      in_write_job = false;
      conn->rollback();
      give_back(std::move(conn));
      throw;
    }
    // The other transaction is finishing: wait a little, longer each time.
    std::this_thread::sleep_for(std::chrono::microseconds(jitter() % (200u << std::min(attempt, 6))));
  }
}

}  // namespace qlet::store
