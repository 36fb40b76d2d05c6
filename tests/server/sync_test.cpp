// Delta sync: revisions, puts, tombstones and resets.
#include "service_fixture.h"

namespace qlet::test {
namespace {

// Organising is held back, so only the changes a test makes move the revision.
class Sync : public ::testing::Test {
 protected:
  ServiceProcess svc{{"--process-delay-ms", "3600000"}};
  std::string token = svc.sign_in("sync@example.com");

  json sync(int64_t since) {
    auto res = svc.get("/api/sync?since=" + std::to_string(since), token);
    EXPECT_EQ(res.status, 200) << res.raw;
    return res.body;
  }
  std::string add(const std::string& content, const std::string& client_id) {
    return svc.capture(token, content, client_id).body["fragment"]["id"];
  }
};

std::vector<std::string> ids(const json& list) {
  std::vector<std::string> out;
  for (const auto& f : list) out.push_back(f.is_string() ? f.get<std::string>() : f["id"].get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Sync, AFreshClientGetsEverythingAsAReset) {
  const std::string a = add("一", "s1"), b = add("二", "s2");
  json d = sync(0);
  EXPECT_EQ(d["reset"], true);
  EXPECT_EQ(ids(d["puts"]), (std::vector<std::string>{std::min(a, b), std::max(a, b)}));
  EXPECT_TRUE(d["dels"].empty());
  EXPECT_GT(d["rev"].get<int64_t>(), 0);
}

TEST_F(Sync, ADeltaCarriesOnlyWhatChangedSince) {
  add("旧的", "s1");
  const int64_t rev = sync(0)["rev"];
  EXPECT_EQ(sync(rev)["puts"].size(), 0u);  // nothing new

  const std::string fresh = add("新的", "s2");
  json d = sync(rev);
  EXPECT_EQ(d["reset"], false);
  EXPECT_EQ(ids(d["puts"]), std::vector<std::string>{fresh});
  EXPECT_GT(d["rev"].get<int64_t>(), rev);
}

TEST_F(Sync, DeletionsTravelAsDels) {
  const std::string a = add("留", "s1"), b = add("删", "s2");
  const int64_t rev = sync(0)["rev"];
  ASSERT_EQ(svc.del("/api/fragments/" + b, token).status, 200);
  json d = sync(rev);
  EXPECT_EQ(d["reset"], false);
  EXPECT_EQ(ids(d["dels"]), std::vector<std::string>{b});
  EXPECT_TRUE(d["puts"].empty());
  // A client that never saw it gets neither the fragment nor the tombstone.
  json fresh = sync(0);
  EXPECT_EQ(ids(fresh["puts"]), std::vector<std::string>{a});
}

TEST_F(Sync, AnUnknownRevisionGetsAReset) {
  add("一", "s1");
  const int64_t rev = sync(0)["rev"];
  json ahead = sync(rev + 100);  // e.g. a snapshot from a database that was replaced
  EXPECT_EQ(ahead["reset"], true);
  EXPECT_EQ(ahead["puts"].size(), 1u);
  EXPECT_EQ(ahead["rev"], rev);
}

TEST_F(Sync, RevisionsAreNotSharedBetweenAccounts) {
  add("我的", "s1");
  const std::string other = svc.sign_in("sync2@example.com");
  auto theirs = svc.get("/api/sync?since=0", other);
  EXPECT_TRUE(theirs.body["puts"].empty());
  svc.capture(other, "他的", "o1");
  const int64_t rev = sync(0)["rev"];
  svc.capture(other, "他的二", "o2");
  EXPECT_TRUE(sync(rev)["puts"].empty());
}

TEST_F(Sync, SinceMustBeAnInteger) {
  for (const char* bad : {"abc", "1.5", "2x"})
    EXPECT_EQ(svc.get(std::string("/api/sync?since=") + bad, token).status, 400) << bad;
  EXPECT_EQ(svc.get("/api/sync?since=0").status, 401);
}

TEST_F(Sync, EverythingSurvivesARestart) {
  const std::string a = add("重启前", "s1");
  const int64_t rev = sync(0)["rev"];
  svc.restart();
  json d = sync(rev);
  EXPECT_EQ(d["reset"], false);  // the revision is still known
  EXPECT_GE(d["rev"].get<int64_t>(), rev);
  for (const auto& f : d["puts"]) EXPECT_EQ(f["id"], a);  // at most its organised version
  EXPECT_TRUE(d["dels"].empty());
  EXPECT_EQ(ids(sync(0)["puts"]), std::vector<std::string>{a});
  // The token, the idempotency record and the account all persist.
  EXPECT_EQ(svc.capture(token, "重启前", "s1").body["duplicate"], true);
}

}  // namespace
}  // namespace qlet::test
