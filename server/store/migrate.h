// Numbered schema migrations, applied in order at start, each in its own
// transaction and recorded in `schema_migrations`.
#pragma once

#include <string>
#include <vector>

namespace qlet::store {

class Conn;

struct Migration {
  int version;       // unique across every module; see server/README.md
  std::string name;  // short description, kept in the database for reference
  std::string sql;   // fixed DDL/DML; may hold several statements
};

// Applies the migrations not yet recorded. Throws on a duplicate version or
// when the database holds a version this build does not know (a newer build
// wrote it).
void migrate(Conn& conn, std::vector<Migration> migrations);

}  // namespace qlet::store
