// Numbered schema migrations, applied in order at start, each in its own
// transaction and recorded in `schema_migrations`. Both engines share the
// numbers; a migration whose SQL is not the same in both spells it out for
// PostgreSQL too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qlet::store {

class Conn;

struct Migration {
  int version;       // unique across every module; see server/README.md
  std::string name;  // short description, kept in the database for reference
  std::string sql;   // fixed DDL/DML; may hold several statements
  // The same change for PostgreSQL when `sql` does not serve both (JSON
  // functions, INSERT OR IGNORE); empty when it does. Either is written with
  // SQLite's column types: for PostgreSQL, INTEGER becomes BIGINT (an
  // INTEGER PRIMARY KEY an identity column) and REAL DOUBLE PRECISION.
  std::string postgres = {};
};

// The column types of a migration for PostgreSQL (see Migration::postgres).
std::string postgres_types(std::string_view sql);

// Applies the migrations not yet recorded. Throws on a duplicate version or
// when the database holds a version this build does not know (a newer build
// wrote it).
void migrate(Conn& conn, std::vector<Migration> migrations);

}  // namespace qlet::store
