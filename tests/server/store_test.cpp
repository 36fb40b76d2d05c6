// The SQLite layer in-process: group commit and migrations.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "service_fixture.h"
#include "http/server.h"
#include "store/sqlite.h"
#include "store/migrate.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;

const store::Migration kItems{1, "items", "CREATE TABLE items (id INTEGER PRIMARY KEY, v TEXT NOT NULL UNIQUE)"};

class Store : public ::testing::Test {
 protected:
  fs::path dir = make_temp_dir("qlet-store");
  std::string path = (dir / "t.db").string();
  ~Store() override { fs::remove_all(dir); }
};

int64_t count(store::Database& db, const char* sql = "SELECT COUNT(*) FROM items") {
  return db.read([&](store::Conn& c) { return *c.integer(sql); });
}

TEST_F(Store, ConcurrentWritesAllCommitAndAFailingJobUndoesOnlyItself) {
  store::SqliteDatabase db(path, {kItems});
  constexpr int kThreads = 32, kEach = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        try {
          db.write([&](store::Conn& c) {
            c.run("INSERT INTO items(v) VALUES(?1)", std::to_string(t) + "-" + std::to_string(i));
            // Every fifth job writes and then fails: its row must vanish, its neighbours' must stay.
            if (i % 5 == 0) c.run("INSERT INTO items(v) VALUES('dup')"), c.run("INSERT INTO items(v) VALUES('dup')");
          });
        } catch (const store::Error& e) {
          EXPECT_FALSE(e.unavailable());  // a constraint, not a busy database
          ++failures;
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, kThreads * kEach / 5);
  EXPECT_EQ(count(db), kThreads * kEach * 4 / 5);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM items WHERE v = 'dup'"), 0);
}

// While a background job runs, background and normal jobs queue up: the
// normal ones join its transaction before its commit, and each background
// job waits for a transaction of its own. A job that fails inside the group
// undoes only its own rows and gets its own error; a job's write() returns
// only once the commit holding it is done.
TEST_F(Store, NormalJobsQueuedWhileABackgroundJobRunsJoinItsTransaction) {
  using Priority = store::Database::Priority;
  store::SqliteDatabase db(path, {kItems});
  std::mutex mu;
  // Each job's name and the rows its transaction held once it had written
  // (rows the job sees that a reader outside does not yet).
  std::vector<std::pair<std::string, int64_t>> ran;
  std::vector<std::string> errors, unseen_after_return;
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  auto job = [&](std::string name, Priority p) {
    return std::thread([&, name, p] {
      try {
        db.write(
            [&](store::Conn& c) {
              if (name == "first") {
                started.set_value();
                released.wait();
              }
              c.run("INSERT INTO items(v) VALUES(?1)", name);
              const int64_t uncommitted = *c.integer("SELECT COUNT(*) FROM items") - count(db);
              std::lock_guard lock(mu);
              ran.emplace_back(name, uncommitted);
              if (name == "capture-2") throw std::runtime_error("refused");
            },
            p);
      } catch (const std::runtime_error& e) {
        std::lock_guard lock(mu);
        errors.push_back(name + ": " + e.what());
        return;
      }
      if (!db.read([&](store::Conn& c) { return c.integer("SELECT 1 FROM items WHERE v = ?1", name); })) {
        std::lock_guard lock(mu);
        unseen_after_return.push_back(name);
      }
    });
  };
  std::vector<std::thread> threads;
  threads.push_back(job("first", Priority::background));
  started.get_future().wait();
  // Each job is queued before the next (the first holds the writer meanwhile).
  for (auto [name, p] : std::vector<std::pair<std::string, Priority>>{{"organise-1", Priority::background},
                                                                      {"capture-1", Priority::normal},
                                                                      {"organise-2", Priority::background},
                                                                      {"capture-2", Priority::normal},
                                                                      {"capture-3", Priority::normal}}) {
    const std::size_t queued = threads.size();
    threads.push_back(job(name, p));
    while (db.queued() != queued) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  release.set_value();
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, (std::vector<std::pair<std::string, int64_t>>{
                     {"first", 1}, {"capture-1", 2}, {"capture-2", 3}, {"capture-3", 3}, {"organise-1", 1},
                     {"organise-2", 1}}));
  EXPECT_EQ(errors, std::vector<std::string>{"capture-2: refused"});
  EXPECT_EQ(unseen_after_return, std::vector<std::string>{});
  EXPECT_EQ(count(db), 5);
}

TEST_F(Store, AWriteIsVisibleToReadsOnceItReturns) {
  store::SqliteDatabase db(path, {kItems});
  int64_t id = db.write([](store::Conn& c) { return *c.integer("INSERT INTO items(v) VALUES('x') RETURNING id"); });
  EXPECT_EQ(db.read([&](store::Conn& c) { return c.text("SELECT v FROM items WHERE id = ?1", id); }), "x");
}

TEST_F(Store, ANestedWriteIsAnErrorNotADeadlock) {
  store::SqliteDatabase db(path, {kItems});
  EXPECT_THROW(db.write([&](store::Conn&) { db.write([](store::Conn&) {}); }), std::logic_error);
  db.write([](store::Conn& c) { c.run("INSERT INTO items(v) VALUES('after')"); });  // still usable
  EXPECT_EQ(count(db), 1);
}

TEST_F(Store, ValuesAreBoundNeverSpliced) {
  store::SqliteDatabase db(path, {kItems});
  const std::string hostile = "x'); DROP TABLE items; --";
  db.write([&](store::Conn& c) { c.run("INSERT INTO items(v) VALUES(?1)", hostile); });
  EXPECT_EQ(db.read([](store::Conn& c) { return c.text("SELECT v FROM items"); }), hostile);
}

TEST_F(Store, MigrationsRunOnceInOrder) {
  const store::Migration add_column{2, "column", "ALTER TABLE items ADD COLUMN w TEXT"};
  { store::SqliteDatabase db(path, {add_column, kItems}); }
  store::SqliteDatabase db(path, {kItems, add_column});  // a second start applies nothing again
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_migrations"), 2);
  db.write([](store::Conn& c) { c.run("INSERT INTO items(v, w) VALUES('a', 'b')"); });
}

TEST_F(Store, BadMigrationSetsAreRefused) {
  EXPECT_THROW(store::SqliteDatabase(path, {kItems, {1, "again", "SELECT 1"}}), std::logic_error);
  { store::SqliteDatabase db(path, {kItems, {7, "later", "SELECT 1"}}); }
  // An older build that does not know version 7 must not run on this database.
  EXPECT_THROW(store::SqliteDatabase(path, {kItems}), std::runtime_error);
}

TEST_F(Store, AFailingMigrationLeavesNoTrace) {
  const store::Migration broken{2, "broken", "CREATE TABLE half (a); CREATE TABLE oops ("};
  EXPECT_THROW(store::SqliteDatabase(path, {kItems, broken}), store::Error);
  store::SqliteDatabase db(path, {kItems});
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'half'"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM schema_migrations"), 1);
}

TEST_F(Store, AFullDiskIsReportedAsUnavailableAndAnswers503) {
  store::SqliteDatabase db(path, {kItems});
  db.write([](store::Conn& c) { c.run("INSERT INTO items(v) VALUES('before')"); });
  std::exception_ptr failure;
  try {
    db.write([](store::Conn& c) {
      // Caps the file at its current size, as a full disk would.
      const int64_t pages = *c.integer("PRAGMA page_count");
      c.integer("PRAGMA max_page_count = " + std::to_string(pages));
      for (int i = 0; i < 1000; ++i) c.run("INSERT INTO items(v) VALUES(?1)", std::string(4000, 'a' + i % 26) + std::to_string(i));
    });
  } catch (const store::Error& e) {
    EXPECT_TRUE(e.unavailable()) << e.what();
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  std::ostringstream log;
  http::Reply reply = http::error_reply(failure, log);
  EXPECT_EQ(reply.status, 503);
  EXPECT_EQ(reply.body["error"], "服务暂时繁忙，请稍后重试");
  EXPECT_EQ(count(db), 1);  // the failed job left nothing behind
}

TEST_F(Store, TheWriteAheadLogStaysBoundedWhileReadersNeverAllStop) {
  store::SqliteDatabase db(path, {kItems});
  std::atomic<bool> writing{true};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&] {
      while (writing) count(db);
    });
  const fs::path wal = path + "-wal";
  const uintmax_t cap = uintmax_t(store::kWalCapFrames) * 4096;
  uintmax_t largest = 0;
  // Twice the cap in all, half a mebibyte a commit.
  for (int i = 0; i < 128; ++i) {
    db.write([&](store::Conn& c) { c.run("INSERT INTO items(v) VALUES(?1)", std::to_string(i) + std::string(512 * 1024, 'w')); });
    largest = std::max(largest, fs::file_size(wal));
  }
  writing = false;
  for (auto& r : readers) r.join();
  EXPECT_LE(largest, cap + cap / 4);
  EXPECT_EQ(count(db), 128);
}

}  // namespace
}  // namespace qlet::test
