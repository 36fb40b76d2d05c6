// Two accounts: nothing that takes an id may reach the other account's records.
#include "service_fixture.h"

namespace qlet::test {
namespace {

TEST(Isolation, IdsOfAnotherAccountAreNotFound) {
  ServiceProcess svc;
  const std::string alice = svc.sign_in("alice@example.com", "email", "web-alice001");
  const std::string bob = svc.sign_in("bob@example.com", "email", "web-bob00001");
  const std::string alice_fragment = svc.capture(alice, "alice 的秘密", "a-1").body["fragment"]["id"];
  const std::string alice_session = svc.get("/api/me/sessions", alice).body[0]["id"];
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string alice_media = svc.raw_post("/api/media", png, "image/png", alice).body["id"];
  svc.verify(bob, "bob@example.com");  // so needVerify does not mask the answer

  struct Case {
    std::string method, path;
    json body;
    int status;
  };
  const std::vector<Case> cases = {
      {"DELETE", "/api/fragments/" + alice_fragment, nullptr, 404},
      {"DELETE", "/api/me/sessions/" + alice_session, nullptr, 404},
      {"POST", "/api/fragments", {{"content", "借图"}, {"clientId", "b-1"}, {"attachments", {alice_media}}}, 422},
      {"GET", "/media/" + alice_media, nullptr, 403},  // no signature of its own
  };
  for (const auto& c : cases) {
    std::optional<json> body;
    if (!c.body.is_null()) body = c.body;
    auto res = svc.request(c.method, c.path, body, bob);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.path << ": " << res.raw;
  }
  EXPECT_TRUE(svc.post("/api/media/refresh", {{"ids", {alice_media}}}, bob).body["items"].empty());
  // Alice's records are untouched.
  EXPECT_EQ(svc.get("/api/fragments", alice).body.size(), 1u);
  EXPECT_EQ(svc.get("/api/me", alice).status, 200);
  // And Bob sees none of them anywhere.
  EXPECT_TRUE(svc.get("/api/fragments", bob).body.empty());
  EXPECT_TRUE(svc.get("/api/sync?since=0", bob).body["puts"].empty());
  auto export_json = svc.get("/api/me/export?format=json", bob);
  EXPECT_EQ(export_json.body["content"].get<std::string>().find("alice"), std::string::npos);
}

}  // namespace
}  // namespace qlet::test
