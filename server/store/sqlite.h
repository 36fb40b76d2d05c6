// SQLite behind the store interface: one writer connection that commits
// concurrent jobs together (group commit), pooled read connections (WAL, so
// reads never wait for the writer).
#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "store/db.h"

namespace qlet::store {

inline constexpr int kBusyTimeoutMs = 5000;
// The write-ahead log: checkpointed every kCheckpointFrames pages (16 MiB:
// the pages each commit rewrites again, users' revisions and the last leaves
// of their indexes, are then copied into the database once per checkpoint,
// and each checkpoint's fsyncs serve more commits than at SQLite's default of
// 1,000), and truncated once it holds kWalCapFrames (32 MiB of 4 KiB pages),
// waiting at most kWalTruncateWaitMs for readers to leave it.
inline constexpr int kCheckpointFrames = 4000;
inline constexpr int kWalCapFrames = 8192;
inline constexpr int kWalTruncateWaitMs = 200;
// Read connections kept for reuse; more run at once when needed and are
// closed after use, so a burst does not leave its page caches behind. Each
// keeps at most kReadCacheKiB of pages.
inline constexpr size_t kPooledReaders = 16;
inline constexpr int kReadCacheKiB = 2048;

class SqliteConn final : public Conn {
 public:
  SqliteConn(const std::string& path, bool read_only);
  ~SqliteConn() override;

  void exec(const char* sql) override;
  void rollback() noexcept override;
  Dialect dialect() const override { return Dialect::sqlite; }
  bool in_transaction() { return !sqlite3_get_autocommit(db_); }
  sqlite3* handle() { return db_; }

 protected:
  Statement* prepare(std::string_view sql) override;
  int changes() override { return sqlite3_changes(db_); }

 private:
  class Prepared;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
};

// Concurrent writers are batched into one transaction (each job in its own
// savepoint, so one failing job does not undo the others) with one commit,
// and each is answered after that commit.
class SqliteDatabase final : public Database {
 public:
  SqliteDatabase(const std::string& path, const std::vector<Migration>& migrations);
  ~SqliteDatabase() override;

  std::size_t queued() override;
  bool shared() const override { return false; }

 protected:
  void submit(std::function<void(Conn&)> run, Priority priority) override;
  void snapshot(std::function<void(Conn&)> run) override;

 private:
  struct Job {
    std::function<void(Conn&)> run;
    bool background;
    std::exception_ptr error = nullptr;
    bool done = false;
  };

  void take_queued(std::vector<Job*>& batch, bool normal_only);
  std::vector<Job*> commit_batch();

  std::string path_;
  std::unique_ptr<SqliteConn> writer_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job*> queue_, background_;
  bool leading_ = false;
  std::mutex pool_mu_;
  std::vector<std::unique_ptr<SqliteConn>> pool_;
};

}  // namespace qlet::store
