// Image upload, signed download addresses and their renewal.
#include "service_fixture.h"

namespace qlet::test {
namespace {

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'p');

class Media : public ServiceTest {
 protected:
  std::string token = svc.sign_in("media@example.com");

  Response fetch(const std::string& url) const {
    const std::string prefix = svc.origin();
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    return svc.get(url.substr(prefix.size()));
  }
};

TEST_F(Media, AnUploadedImageIsServedFromItsSignedAddress) {
  auto up = svc.raw_post("/api/media", kPng, "image/png", token);
  ASSERT_EQ(up.status, 201) << up.raw;
  const std::string id = up.body["id"];
  auto got = fetch(up.body["url"]);
  ASSERT_EQ(got.status, 200);
  EXPECT_EQ(got.raw, kPng);
  EXPECT_EQ(got.header("Content-Type"), "image/png");

  // Attached to a capture, it comes back as an attachment with an address.
  auto cap = svc.post("/api/fragments", {{"content", ""}, {"clientId", "c-img"}, {"attachments", {id}}}, token);
  ASSERT_EQ(cap.status, 201) << cap.raw;
  const json& f = cap.body["fragment"];
  EXPECT_EQ(f["mediaType"], "image");
  ASSERT_EQ(f["attachments"].size(), 1u);
  EXPECT_EQ(f["attachments"][0]["id"], id);
  EXPECT_EQ(f["attachments"][0]["kind"], "image");
  EXPECT_EQ(fetch(f["attachments"][0]["url"]).raw, kPng);
}

TEST_F(Media, ADeletedAccountsImagesStopAtOnceAndComeBackWithIt) {
  auto up = svc.raw_post("/api/media", kPng, "image/png", token);
  ASSERT_EQ(up.status, 201) << up.raw;
  svc.verify(token, "media@example.com");
  ASSERT_EQ(svc.post("/api/me/delete", json::object(), token).status, 200);
  EXPECT_EQ(fetch(up.body["url"]).status, 404);
  // Signing in within the grace period restores the account and its pictures.
  svc.advance_clock(61'000);
  svc.sign_in("media@example.com", "email", "web-back0001");
  EXPECT_EQ(fetch(up.body["url"]).status, 200);
}

TEST_F(Media, TypeIsTakenFromTheBytesNotTheHeader) {
  const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(64, 'j');
  auto up = svc.raw_post("/api/media", jpeg, "application/octet-stream", token);
  ASSERT_EQ(up.status, 201);
  EXPECT_EQ(fetch(up.body["url"]).header("Content-Type"), "image/jpeg");

  auto html = svc.raw_post("/api/media", "<script>alert(1)</script>", "image/png", token);
  EXPECT_EQ(html.status, 415);
  EXPECT_EQ(svc.raw_post("/api/media", "", "image/png", token).status, 400);
}

TEST_F(Media, MoreThanTenMebibytesIsRefused) {
  const std::string big = kPng + std::string(10 * 1024 * 1024, 'x');
  auto res = svc.raw_post("/api/media", big, "image/png", token);
  EXPECT_EQ(res.status, 413);
  EXPECT_EQ(res.body["error"], "图片不能超过 10 MB");
  EXPECT_EQ(svc.raw_post("/api/media", kPng, "image/png", "").status, 401);
}

TEST_F(Media, TamperedOrExpiredAddressesAreRefused) {
  const std::string url = svc.raw_post("/api/media", kPng, "image/png", token).body["url"];
  const std::string path = url.substr(svc.origin().size());
  const auto sig = path.find("&sig=");
  std::string bad_sig = path;
  bad_sig[bad_sig.size() - 1] = bad_sig.back() == '0' ? '1' : '0';
  std::string later = path;
  const auto exp = path.find("exp=") + 4;
  later.replace(exp, sig - exp, std::to_string(std::stoll(path.substr(exp, sig - exp)) + 3600));
  std::string past = path;
  past.replace(exp, sig - exp, "1000");
  for (const auto& p : {bad_sig, later, past, path.substr(0, sig)})
    EXPECT_EQ(svc.get(p).status, 403) << p;
}

TEST_F(Media, RefreshGivesNewAddressesForOwnMediaOnly) {
  const std::string mine = svc.raw_post("/api/media", kPng, "image/png", token).body["id"];
  const std::string other_token = svc.sign_in("media2@example.com");
  const std::string theirs = svc.raw_post("/api/media", kPng, "image/png", other_token).body["id"];
  auto res = svc.post("/api/media/refresh", {{"ids", {mine, theirs, "m-unknown"}}}, token);
  ASSERT_EQ(res.status, 200);
  ASSERT_EQ(res.body["items"].size(), 1u);
  EXPECT_EQ(res.body["items"][0]["id"], mine);
  EXPECT_EQ(fetch(res.body["items"][0]["url"]).status, 200);

  json many = json::array();
  for (int i = 0; i < 51; ++i) many.push_back(mine);
  EXPECT_EQ(svc.post("/api/media/refresh", {{"ids", many}}, token).status, 400);
}

TEST_F(Media, AnImageTwoCapturesShareGoesWithTheLastOfThem) {
  auto up = svc.raw_post("/api/media", kPng, "image/png", token);
  const std::string id = up.body["id"], url = up.body["url"];
  std::vector<std::string> fragments;
  for (const char* client : {"c-one", "c-two"})
    fragments.push_back(
        svc.post("/api/fragments", {{"content", "图"}, {"clientId", client}, {"attachments", {id}}}, token)
            .body["fragment"]["id"]);

  ASSERT_EQ(svc.del("/api/fragments/" + fragments[0], token).status, 200);
  EXPECT_EQ(fetch(url).raw, kPng);
  EXPECT_EQ(svc.post("/api/media/refresh", {{"ids", {id}}}, token).body["items"].size(), 1u);

  ASSERT_EQ(svc.del("/api/fragments/" + fragments[1], token).status, 200);
  EXPECT_EQ(fetch(url).status, 404);
  EXPECT_EQ(svc.post("/api/media/refresh", {{"ids", {id}}}, token).body["items"].size(), 0u);
}

TEST_F(Media, AddressesLastAnHourAndRefreshingRenewsThem) {
  const std::string id = svc.raw_post("/api/media", kPng, "image/png", token).body["id"];
  const std::string url = svc.post("/api/media/refresh", {{"ids", {id}}}, token).body["items"][0]["url"];
  svc.advance_clock(55 * 60'000);
  EXPECT_EQ(fetch(url).status, 200);
  // Expiry is rounded up to ten minutes, so an address lives at most 70.
  svc.advance_clock(16 * 60'000);
  auto lapsed = fetch(url);
  EXPECT_EQ(lapsed.status, 403);
  EXPECT_EQ(lapsed.body["error"], "图片地址已过期");
  const std::string renewed = svc.post("/api/media/refresh", {{"ids", {id}}}, token).body["items"][0]["url"];
  EXPECT_EQ(fetch(renewed).raw, kPng);
}

TEST_F(Media, AddressesStayValidAcrossARestart) {
  const std::string url = svc.raw_post("/api/media", kPng, "image/png", token).body["url"];
  const std::string path = url.substr(svc.origin().size());
  svc.restart();
  EXPECT_EQ(svc.get(path).raw, kPng);
}

}  // namespace
}  // namespace qlet::test
