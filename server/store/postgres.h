// PostgreSQL behind the store interface, for several service instances over
// one database. Each write job is its own SERIALIZABLE transaction on a
// pooled connection: two instances writing for the same user at once are
// ordered as if one ran after the other (the engine aborts one, which is run
// again), so the service's check-then-write steps (a capture's client id, a
// code's resend limit, the topics a batch of organising creates) hold across
// instances as they do with SQLite's single writer. Reads run in a
// REPEATABLE READ snapshot.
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

// Whether `sql` (?1, ?2 ... parameters) reads the same with $1, $2 ...;
// exposed for the tests: the placeholders outside quotes, renumbered.
std::string postgres_placeholders(std::string_view sql);

}  // namespace qlet::store
