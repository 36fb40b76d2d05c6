// PostgreSQL behind the store interface, for several service instances over
// one database. Each write job is its own REPEATABLE READ transaction on a
// pooled connection. Every change a client can see advances the user's
// revision (one row of `users`), so two jobs writing for the same user at
// once both update that row: the engine aborts the later one, which is run
// again on a fresh snapshot. Per user, writes are therefore ordered as with
// SQLite's single writer, and the service's check-then-write steps (a
// capture's client id, the topics a batch of organising creates) hold across
// instances. Reads run in a REPEATABLE READ snapshot. (SERIALIZABLE would
// also order writes that share no row, but its page-level predicate locks
// abort unrelated users' captures that land on the same index page.)
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "store/db.h"

namespace qlet::store {

class PgConn final : public Conn {
 public:
  explicit PgConn(const std::string& url);
  ~PgConn() override;

  void exec(const char* sql) override;
  void rollback() noexcept override;
  Dialect dialect() const override { return Dialect::postgres; }
  bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }

  // Runs a prepared statement (preparing it for these parameter types on
  // first use); throws on failure. The caller owns the result.
  PGresult* execute(const std::string& sql, const std::vector<Oid>& types,
                    const std::vector<const char*>& values);

 protected:
  Statement* prepare(std::string_view sql) override;
  int changes() override { return changes_; }

 private:
  class Prepared;
  friend class Prepared;
  PGconn* conn_ = nullptr;
  int changes_ = 0;
  std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
  std::unordered_map<std::string, std::string> prepared_names_;  // SQL + parameter types -> name
};

class PgDatabase final : public Database {
 public:
  PgDatabase(const std::string& url, const std::vector<Migration>& migrations);
  ~PgDatabase() override;

  std::size_t queued() override { return waiting_; }
  bool shared() const override { return true; }

 protected:
  void submit(std::function<void(Conn&)> run, Priority priority) override;
  void snapshot(std::function<void(Conn&)> run) override;

 private:
  std::unique_ptr<PgConn> take();
  void give_back(std::unique_ptr<PgConn> conn);

  std::string url_;
  std::mutex pool_mu_;
  std::vector<std::unique_ptr<PgConn>> pool_;
  std::atomic<std::size_t> waiting_{0};
};

// `sql` with its ?1, ?2 ... parameters (outside quotes) written $1, $2 ...
std::string postgres_placeholders(std::string_view sql);

}  // namespace qlet::store
