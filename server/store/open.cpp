#include "store/db.h"
#include "store/postgres.h"
#include "store/sqlite.h"

namespace qlet::store {

bool is_postgres_url(std::string_view where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> open_database(const std::string& where, const std::vector<Migration>& migrations) {
  if (is_postgres_url(where)) return std::make_unique<PgDatabase>(where, migrations);
  return std::make_unique<SqliteDatabase>(where, migrations);
}

std::unique_ptr<Conn> connect(const std::string& where) {
  if (is_postgres_url(where)) return std::make_unique<PgConn>(where);
  return std::make_unique<SqliteConn>(where, false);
}

std::unique_ptr<Conn> connect_read_only(const std::string& where) {
  if (is_postgres_url(where)) {
    auto conn = std::make_unique<PgConn>(where);
    conn->exec("SET default_transaction_read_only = on");
    return conn;
  }
  return std::make_unique<SqliteConn>(where, true);
}

}  // namespace qlet::store
