#include "store/sqlite.h"

#include "store/migrate.h"

namespace qlet::store {
namespace {

bool unavailable_code(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

Error error(int code, const std::string& what) { return Error(code, what, unavailable_code(code)); }

[[noreturn]] void fail(sqlite3* db, int code, std::string_view what) {
  std::string msg(what);
  msg += ": ";
  msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  throw error(code, msg);
}

void check(sqlite3* db, int code, std::string_view what) {
  if (code != SQLITE_OK) fail(db, code, what);
}

constexpr size_t kMaxBatch = 512;

// Set while this thread runs write jobs, to turn a nested write (which would
// wait for its own batch forever) into an error.
thread_local bool in_write_job = false;

}  // namespace

class SqliteConn::Prepared final : public Statement {
 public:
  explicit Prepared(sqlite3_stmt* s) : s_(s) {}
  ~Prepared() override { sqlite3_finalize(s_); }

  void bind_text(int i, std::string_view v) override {
    check(db(), sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
  }
  void bind_integer(int i, int64_t v) override { check(db(), sqlite3_bind_int64(s_, i, v), "bind"); }
  void bind_real(int i, double v) override { check(db(), sqlite3_bind_double(s_, i, v), "bind"); }
  void bind_null(int i) override { check(db(), sqlite3_bind_null(s_, i), "bind"); }

  bool next() override {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db(), rc, "step");
  }

  std::string text(int col) const override {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : std::string();
  }
  int64_t integer(int col) const override { return sqlite3_column_int64(s_, col); }
  double real(int col) const override { return sqlite3_column_double(s_, col); }
  bool is_null(int col) const override { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  void reset() override {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  sqlite3* db() const { return sqlite3_db_handle(s_); }
  sqlite3_stmt* s_;
};

namespace {

// Replaces SQLite's auto-checkpoint, which only ever runs passively: with
// readers always somewhere in the log it never gets to start the log afresh,
// and the -wal file grew without end. Past kWalCapFrames the checkpoint waits
// briefly for the readers still inside the old log and then truncates it.
// It runs in the writer, after each commit: a checkpointer thread beside the
// writer fell behind it, and the log sat near its cap (25-35 MiB where this
// keeps it at 6-12) while organising went no faster.
int checkpoint_after_commit(void*, sqlite3* db, const char* name, int frames) {
  if (frames < kCheckpointFrames) return SQLITE_OK;
  if (frames < kWalCapFrames) {
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
  }
  sqlite3_busy_timeout(db, kWalTruncateWaitMs);
  sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return SQLITE_OK;  // a busy log is tried again after the next commit
}

}  // namespace

SqliteConn::SqliteConn(const std::string& path, bool read_only) {
  // SQLite counts every allocation under one process-wide mutex unless told
  // not to; with requests reading on many threads, the writer spent much of
  // its turn waiting for that mutex. Only takes effect before the first open.
  static const int no_memory_status = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)no_memory_status;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = "open " + path;
    sqlite3* db = db_;
    db_ = nullptr;
    Error e = error(rc, msg + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    sqlite3_close(db);
    throw e;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Keep the -wal and -shm files when the last connection closes (the log is
  // cut to nothing): opening again then needs no new disk space, so the
  // service can start, and serve reads, on a full disk.
  int persist = 1;
  sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  exec("PRAGMA foreign_keys = ON");
  if (read_only) {
    exec("PRAGMA query_only = ON");
    exec(("PRAGMA cache_size = -" + std::to_string(kReadCacheKiB)).c_str());
  } else {
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA synchronous = FULL");
    exec(("PRAGMA journal_size_limit = " + std::to_string(kWalCapFrames * 4096LL)).c_str());
  }
}

SqliteConn::~SqliteConn() {
  cache_.clear();
  sqlite3_close(db_);
}

void SqliteConn::exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw error(rc, msg);
  }
}

// Transaction control goes through cached statements too: parsing it again
// for every transaction showed in the profile.
void SqliteConn::rollback() noexcept {
  try {
    run("ROLLBACK");
  } catch (...) {
    // No transaction was open, or SQLite ended it already.
  }
}

Statement* SqliteConn::prepare(std::string_view sql) {
  std::string key(sql);
  if (auto it = cache_.find(key); it != cache_.end()) return it->second.get();
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &s,
                              nullptr);
  if (rc != SQLITE_OK) fail(db_, rc, "prepare");
  return cache_.emplace(std::move(key), std::make_unique<Prepared>(s)).first->second.get();
}

SqliteDatabase::SqliteDatabase(const std::string& path, const std::vector<Migration>& migrations)
    : path_(path), writer_(std::make_unique<SqliteConn>(path, false)) {
  migrate(*writer_, migrations);
  sqlite3_wal_hook(writer_->handle(), checkpoint_after_commit, nullptr);
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::snapshot(std::function<void(Conn&)> run) {
  std::unique_ptr<SqliteConn> conn;
  {
    std::lock_guard lock(pool_mu_);
    if (!pool_.empty()) {
      conn = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  if (!conn) conn = std::make_unique<SqliteConn>(path_, true);
  struct Return {
    SqliteDatabase& db;
    std::unique_ptr<SqliteConn>& conn;
    ~Return() {
      conn->rollback();  // ends the read transaction
      std::lock_guard lock(db.pool_mu_);
      if (db.pool_.size() < kPooledReaders) db.pool_.push_back(std::move(conn));
    }
  };
  conn->run("BEGIN");
  Return back{*this, conn};
  run(*conn);
}

void SqliteDatabase::submit(std::function<void(Conn&)> run, Priority priority) {
  if (in_write_job) throw std::logic_error("a write job called write() again; use its connection");
  Job job{std::move(run), priority == Priority::background};
  std::unique_lock lock(mu_);
  (priority == Priority::background ? background_ : queue_).push_back(&job);
  while (!job.done) {
    if (leading_) {
      cv_.wait(lock);
      continue;
    }
    // Lead: commit the next batch, whoever's jobs it holds.
    leading_ = true;
    lock.unlock();
    in_write_job = true;
    std::vector<Job*> batch = commit_batch();
    in_write_job = false;
    lock.lock();
    for (Job* j : batch) j->done = true;
    leading_ = false;
    cv_.notify_all();
  }
  lock.unlock();
  if (job.error) std::rethrow_exception(job.error);
}

std::size_t SqliteDatabase::queued() {
  std::lock_guard lock(mu_);
  return queue_.size() + background_.size();
}

// Up to kMaxBatch normal jobs as queued and, unless `normal_only`, one
// background job after them. Call with mu_ held.
void SqliteDatabase::take_queued(std::vector<Job*>& batch, bool normal_only) {
  const size_t limit = batch.size() + kMaxBatch;
  while (!queue_.empty() && batch.size() < limit) {
    batch.push_back(queue_.front());
    queue_.pop_front();
  }
  if (!normal_only && !background_.empty()) {
    batch.push_back(background_.front());
    background_.pop_front();
  }
}

// One transaction for the jobs queued now, each in its own savepoint, and one
// commit. When it holds a background job (long), the normal jobs that queued
// while it ran join it too, once: a capture that arrives while organising
// writes commits with it instead of waiting for it and then for a commit of
// its own. Returns the jobs it ran, each with its error if it has one.
std::vector<SqliteDatabase::Job*> SqliteDatabase::commit_batch() {
  std::vector<Job*> batch;
  {
    std::lock_guard lock(mu_);
    take_queued(batch, false);
  }
  const bool with_background = !batch.empty() && batch.back()->background;
  SqliteConn& c = *writer_;
  auto fail_all = [&](std::exception_ptr e) {
    for (Job* j : batch) j->error = e;
  };
  try {
    c.run("BEGIN IMMEDIATE");
  } catch (...) {
    fail_all(std::current_exception());
    return batch;
  }
  // Runs the jobs from `from` on; false when the transaction itself failed
  // (every job then has that error).
  auto run_jobs = [&](size_t from) {
    for (size_t i = from; i < batch.size(); ++i) {
      Job* j = batch[i];
      try {
        c.run("SAVEPOINT job");
        try {
          j->run(c);
          c.run("RELEASE job");
        } catch (...) {
          j->error = std::current_exception();
          if (!c.in_transaction()) {
            // SQLite rolled the whole transaction back itself (disk full, I/O
            // error): every job of the batch is lost, for the same reason.
            fail_all(j->error);
            return false;
          }
          c.run("ROLLBACK TO job");
          c.run("RELEASE job");
        }
      } catch (...) {
        // The savepoint itself failed: the transaction is unusable.
        c.rollback();
        fail_all(std::current_exception());
        return false;
      }
    }
    return true;
  };
  if (!run_jobs(0)) return batch;
  if (with_background) {
    const size_t from = batch.size();
    {
      std::lock_guard lock(mu_);
      take_queued(batch, true);
    }
    if (!run_jobs(from)) return batch;
  }
  try {
    c.run("COMMIT");
  } catch (...) {
    c.rollback();
    fail_all(std::current_exception());
  }
  return batch;
}

}  // namespace qlet::store
