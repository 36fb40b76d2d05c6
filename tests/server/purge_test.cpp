// Removal of deleted accounts once their grace period is over, in-process.
#include <gtest/gtest.h>

#include <fstream>

#include "service/accounts.h"
#include "service/civil.h"
#include "service/clock.h"
#include "service/crypto.h"
#include "service/media.h"
#include "service_fixture.h"
#include "store/sqlite.h"
#include "store/schema.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;

TEST(Purge, AccountsPastTheGraceAreRemovedWithTheirDataAndFiles) {
  service::init_crypto();
  const fs::path dir = make_temp_dir("qlet-purge");
  store::SqliteDatabase db((dir / "t.db").string(), store::core_migrations());
  service::MediaStore media(dir);
  const int64_t now = service::now_ms();
  struct Account {
    std::string id;
    std::optional<int64_t> deleted_ms;
    bool kept;
  };
  const std::vector<Account> accounts = {
      {"u-gone", now - 8 * civil::kDay, false},
      {"u-grace", now - 6 * civil::kDay, true},
      {"u-live", std::nullopt, true},
  };
  for (const auto& a : accounts) {
    db.write([&](store::Conn& c) {
      c.run("INSERT INTO users(id, created_at, deleted_ms) VALUES(?1, 'x', ?2)", a.id, a.deleted_ms);
      c.run("INSERT INTO idents(kind, value, user_id, created_at) VALUES('email', ?1, ?1, 'x')", a.id);
      c.run("INSERT INTO media(id, user_id, content_type, size, created_at) VALUES(?1, ?2, 'image/png', 1, 'x')",
            "m" + a.id, a.id);
    });
    std::ofstream(dir / "media" / ("m" + a.id)) << "png";
  }
  service::purge_deleted_accounts(db, media);
  for (const auto& a : accounts) {
    const bool user = db.read([&](store::Conn& c) { return c.integer("SELECT 1 FROM users WHERE id = ?1", a.id); }).has_value();
    const bool ident =
        db.read([&](store::Conn& c) { return c.integer("SELECT 1 FROM idents WHERE user_id = ?1", a.id); }).has_value();
    EXPECT_EQ(user, a.kept) << a.id;
    EXPECT_EQ(ident, a.kept) << a.id;
    EXPECT_EQ(fs::exists(dir / "media" / ("m" + a.id)), a.kept) << a.id;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qlet::test
