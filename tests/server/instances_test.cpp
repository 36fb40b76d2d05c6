// Three instances over one PostgreSQL database behave as one service: clients
// spread over them, each client's captures going to every instance in turn,
// one instance killed and restarted mid-load. Runs when the test command's
// cluster is there (QLET_TEST_POSTGRES).
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <algorithm>
#include <set>
#include <thread>

#include "service_process.h"

namespace qlet::test {
namespace {

constexpr int kInstances = 3;
constexpr int kClients = 6;
constexpr int kCapturesEach = 40;

// The ports clients reach the instances on; a killed instance's slot reads 0.
class Ring {
 public:
  void set(int slot, int port) { ports_[slot] = port; }
  int port(int slot) const { return ports_[slot % kInstances]; }

 private:
  std::atomic<int> ports_[kInstances] = {};
};

std::optional<Response> call(int port, const std::string& method, const std::string& path, const json* body,
                             const std::string& token) {
  if (port == 0) return std::nullopt;
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  httplib::Headers headers = {{"Authorization", "Bearer " + token}};
  auto res = method == "POST" ? client.Post(path, headers, body->dump(), "application/json") : client.Get(path, headers);
  if (!res) return std::nullopt;
  Response r{res->status, json::parse(res->body, nullptr, false), res->body, res->headers};
  if (r.body.is_discarded()) r.body = nullptr;
  return r;
}

// What one client knows: the fragments it was answered with, and the
// collection its delta syncs built up.
struct Client {
  std::string token;
  std::map<std::string, std::string> acked;  // client id -> fragment id
  std::set<std::string> synced;
  int64_t rev = 0;
  int syncs = 0;
};

// Like the outbox: the same capture to the next instance until one stores it.
std::string send(const Ring& ring, Client& c, int first_slot, const std::string& client_id) {
  const json body = {{"content", "多实例 " + client_id}, {"clientId", client_id}, {"capturedAt", "2026-12-20T10:00:00.000Z"}};
  for (int attempt = 0; attempt < 300; ++attempt) {
    auto r = call(ring.port(first_slot + attempt), "POST", "/api/fragments", &body, c.token);
    if (r && (r->status == 200 || r->status == 201)) return r->body["fragment"]["id"];
    if (r && r->status < 500) throw std::runtime_error("capture refused: " + r->raw);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("no instance stored " + client_id);
}

void delta_sync(const Ring& ring, Client& c, int slot) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    auto r = call(ring.port(slot + attempt), "GET", "/api/sync?since=" + std::to_string(c.rev), nullptr, c.token);
    if (!r || r->status != 200) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    const json& d = r->body;
    if (d["reset"] == true) c.synced.clear();
    for (const auto& f : d["puts"]) c.synced.insert(f["id"].get<std::string>());
    for (const auto& id : d["dels"]) c.synced.erase(id.get<std::string>());
    const int64_t rev = d["rev"];
    if (rev < c.rev) throw std::runtime_error("a sync went back from revision " + std::to_string(c.rev));
    c.rev = rev;
    ++c.syncs;
    return;
  }
  throw std::runtime_error("no instance answered a sync");
}

TEST(Instances, ThreeInstancesOneKilledMidLoadLoseNothingAndStoreNothingTwice) {
  if (!TestDatabase::postgres()) GTEST_SKIP() << "needs QLET_TEST_POSTGRES (the test command's PostgreSQL cluster)";
  const std::vector<std::string> args = {"--process-delay-ms", "20", "--deep-delay-ms", "50"};
  std::vector<std::unique_ptr<ServiceProcess>> instances;
  instances.push_back(std::make_unique<ServiceProcess>(args));
  for (int i = 1; i < kInstances; ++i) instances.push_back(std::make_unique<ServiceProcess>(*instances[0], args));
  Ring ring;
  for (int i = 0; i < kInstances; ++i) ring.set(i, instances[i]->port());

  // Each client signs in on its own instance; the session holds on all of them.
  std::vector<Client> clients(kClients);
  for (int i = 0; i < kClients; ++i)
    clients[i].token = instances[i % kInstances]->sign_in("multi" + std::to_string(i) + "@example.com");

  std::atomic<int> stored{0};
  std::vector<std::string> failures;
  std::mutex failures_mu;
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      Client& c = clients[i];
      try {
        for (int k = 0; k < kCapturesEach; ++k) {
          const std::string cid = "m" + std::to_string(i) + "-" + std::to_string(k);
          // Consecutive captures of one user go to different instances.
          c.acked[cid] = send(ring, c, i + k, cid);
          ++stored;
          // Every fifth capture is sent again elsewhere, as a lost answer would make the outbox do.
          if (k % 5 == 0 && send(ring, c, i + k + 1, cid) != c.acked[cid])
            throw std::runtime_error("a retry of " + cid + " stored another fragment");
          if (k % 4 == 0) delta_sync(ring, c, i + k + 2);
        }
      } catch (const std::exception& e) {
        std::lock_guard lock(failures_mu);
        failures.push_back(e.what());
      }
    });

  // Mid-load, instance 1 dies without warning and comes back on a new port.
  while (stored < kClients * kCapturesEach / 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ring.set(1, 0);
  instances[1]->kill_now();
  while (stored < kClients * kCapturesEach * 2 / 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  instances[1]->start();
  ring.set(1, instances[1]->port());
  for (auto& t : threads) t.join();
  ASSERT_TRUE(failures.empty()) << failures.front();

  for (int i = 0; i < kClients; ++i) {
    Client& c = clients[i];
    for (int slot = 0; slot < kInstances; ++slot) {
      // Every instance lists each capture exactly once, as the id it answered with.
      auto list = call(ring.port(slot), "GET", "/api/fragments?limit=5000", nullptr, c.token);
      ASSERT_TRUE(list && list->status == 200);
      std::map<std::string, std::string> by_client;
      for (const auto& f : list->body) {
        const std::string cid = f["clientId"];
        EXPECT_TRUE(by_client.emplace(cid, f["id"].get<std::string>()).second) << cid << " stored twice";
      }
      EXPECT_EQ(by_client, c.acked) << "client " << i << " on instance " << slot;
    }
    // The client's delta syncs, finished on any instance, add up to the whole collection.
    delta_sync(ring, c, i);
    std::set<std::string> all;
    for (const auto& [cid, id] : c.acked) all.insert(id);
    EXPECT_EQ(c.synced, all) << "client " << i << " after " << c.syncs << " syncs";
  }

  // Organising claimed by the dead instance and never finished is taken up by the others.
  for (int i = 0; i < kClients; ++i) {
    bool done = false;
    for (int tries = 0; tries < 900 && !done; ++tries) {
      auto pending = call(ring.port(i), "GET", "/api/fragments/pending", nullptr, clients[i].token);
      done = pending && pending->status == 200 && pending->body["fragments"].empty();
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(done) << "client " << i << " still has fragments processing";
  }
}

// What one instance learns of a user, every other instance honours: sessions,
// codes and their resend limit, the wrong-password hold-off, media addresses.
TEST(Instances, SessionsCodesLimitsAndMediaHoldOnEveryInstance) {
  if (!TestDatabase::postgres()) GTEST_SKIP() << "needs QLET_TEST_POSTGRES (the test command's PostgreSQL cluster)";
  ServiceProcess a;
  ServiceProcess b(a, {}), c(b, {});

  // A code asked for on one instance signs in on another; a second ask within the minute is refused on a third.
  const json ask = {{"kind", "email"}, {"target", "spread@example.com"}, {"purpose", "login"}};
  ASSERT_EQ(a.post("/api/auth/code", ask).status, 200);
  EXPECT_EQ(c.post("/api/auth/code", ask).status, 429);
  auto login = b.post("/api/auth/login-code", {{"kind", "email"}, {"target", "spread@example.com"},
                                               {"code", a.latest_code("spread@example.com")}, {"agree", true},
                                               {"deviceId", "web-spread01"}, {"deviceName", "Web"}});
  ASSERT_EQ(login.status, 200) << login.raw;
  const std::string token = login.body["token"]["token"];
  EXPECT_EQ(c.get("/api/me", token).status, 200);

  // Asked for on all three at once, a code is sent once.
  const json other = {{"kind", "email"}, {"target", "race@example.com"}, {"purpose", "login"}};
  std::vector<int> statuses(3);
  {
    std::vector<std::thread> asks;
    ServiceProcess* all[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) asks.emplace_back([&, i] { statuses[i] = all[i]->post("/api/auth/code", other).status; });
    for (auto& t : asks) t.join();
  }
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{200, 429, 429}));

  // A client's code sends spread over the instances count against one limit.
  ServiceProcess* ring[] = {&a, &b, &c};
  for (int i = 0; i < 20 - 5; ++i) {  // five sends above already counted
    const json to = {{"kind", "email"}, {"target", "t" + std::to_string(i) + "@example.com"}, {"purpose", "login"}};
    ASSERT_EQ(ring[i % kInstances]->post("/api/auth/code", to).status, 200) << i;
  }
  const json over = {{"kind", "email"}, {"target", "over@example.com"}, {"purpose", "login"}};
  for (ServiceProcess* s : ring) EXPECT_EQ(s->post("/api/auth/code", over).status, 429);

  // Ten wrong passwords spread over the instances hold the address off on all of them.
  const json guess = {{"email", "nobody@example.com"}, {"password", "guess-guess"}, {"deviceId", "web-x"},
                      {"deviceName", "Web"}};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ring[i % 3]->post("/api/auth/login", guess).status, 401);
  for (ServiceProcess* s : ring) EXPECT_EQ(s->post("/api/auth/login", guess).status, 429);

  // An image uploaded through one instance is served, at its signed address, by another.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  auto up = a.raw_post("/api/media", png, "image/png", token);
  ASSERT_EQ(up.status, 201) << up.raw;
  const std::string url = up.body["url"];
  auto image = b.get(url.substr(a.origin().size()));
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.raw, png);

  // Signing out on one instance ends the session everywhere.
  ASSERT_EQ(c.post("/api/auth/logout", json::object(), token).status, 200);
  EXPECT_EQ(a.get("/api/me", token).status, 401);
}

// Each instance caches the derived collections it built; a change made on
// another instance moves the user's revision in the database, so the cached
// answer is not served again.
TEST(Instances, ACollectionCachedOnOneInstanceFollowsAChangeMadeOnAnother) {
  if (!TestDatabase::postgres()) GTEST_SKIP() << "needs QLET_TEST_POSTGRES (the test command's PostgreSQL cluster)";
  ServiceProcess a({"--process-delay-ms", "0"});
  ServiceProcess b(a, {"--process-delay-ms", "0"});
  const std::string token = a.sign_in("cache@example.com");
  ASSERT_EQ(a.capture(token, "下午和客户开会", "cache-1").status, 201);
  auto work_topic = [&](const ServiceProcess& s) -> json {
    for (const auto& t : s.get("/api/topics", token).body)
      if (t["name"] == "工作" || t["name"] == "职场") return t;
    return nullptr;
  };
  json topic;
  for (int i = 0; i < 300 && topic.is_null(); ++i) {
    topic = work_topic(a);
    if (topic.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(topic.is_null()) << a.get("/api/topics", token).raw;
  const int64_t rev = a.get("/api/sync?since=0", token).body["rev"];  // instance a has built and cached the topics
  ASSERT_EQ(b.post("/api/topics/" + topic["id"].get<std::string>() + "/rename", {{"name", "职场"}}, token).status, 200);
  EXPECT_EQ(work_topic(a)["name"], "职场");
  json delta = a.get("/api/sync?since=" + std::to_string(rev), token).body;
  ASSERT_TRUE(delta.contains("colls")) << delta;
  bool renamed = false;
  for (const auto& t : delta["colls"]["topics"]) renamed = renamed || t["name"] == "职场";
  EXPECT_TRUE(renamed) << delta["colls"]["topics"];
}

}  // namespace
}  // namespace qlet::test
