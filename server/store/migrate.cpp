#include "store/migrate.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "store/db.h"

namespace qlet::store {

void migrate(Conn& conn, std::vector<Migration> migrations) {
  std::sort(migrations.begin(), migrations.end(),
            [](const Migration& a, const Migration& b) { return a.version < b.version; });
  for (size_t i = 1; i < migrations.size(); ++i)
    if (migrations[i].version == migrations[i - 1].version)
      throw std::logic_error("two migrations share version " + std::to_string(migrations[i].version));

  conn.exec(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      " version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at TEXT NOT NULL DEFAULT "
      "(strftime('%Y-%m-%dT%H:%M:%fZ','now')))");

  std::set<int64_t> applied;
  {
    Stmt s = conn.query("SELECT version FROM schema_migrations");
    while (s.next()) applied.insert(s.integer(0));
  }
  for (int64_t v : applied) {
    bool known = std::any_of(migrations.begin(), migrations.end(),
                             [v](const Migration& m) { return m.version == v; });
    if (!known)
      throw std::runtime_error("the database has schema version " + std::to_string(v) +
                               ", which this build does not know; use a newer build");
  }
  for (const Migration& m : migrations) {
    if (applied.count(m.version)) continue;
    conn.exec("BEGIN IMMEDIATE");
    try {
      conn.exec(m.sql.c_str());
      conn.run("INSERT INTO schema_migrations(version, name) VALUES(?1, ?2)", m.version, m.name);
      conn.exec("COMMIT");
    } catch (...) {
      sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

}  // namespace qlet::store
