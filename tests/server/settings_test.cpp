// The settings screen's switches, kept with the account.
#include "service_fixture.h"

namespace qlet::test {
namespace {

using Settings = ServiceTest;

const json kPresets = {"KeePassXC", "KeePass2", "Bitwarden",      "1Password", "Enpass",   "QtPass",
                       "Seahorse",  "KWalletManager", "GnuCash", "KMyMoney", "HomeBank", "Electrum"};
const json kDefaults = {{"clipboard", "confirm"}, {"deliveryTime", "周一 08:00"}, {"moodCover", true},
                        {"blocklist", kPresets},  {"utcOffset", 480},           {"weeklyDigest", true}};

TEST_F(Settings, StartFromTheDefaultsAndKeepChangesForEveryDeviceOfTheAccount) {
  const std::string a = svc.sign_in("set@example.com", "email", "web-set00001");
  EXPECT_EQ(svc.get("/api/me/settings", a).body, kDefaults);

  auto changed = svc.post("/api/me/settings", {{"clipboard", "off"}, {"moodCover", false}}, a);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  json expected = kDefaults;
  expected["clipboard"] = "off";
  expected["moodCover"] = false;
  EXPECT_EQ(changed.body, expected);

  // Another device of the same account, and after a restart of the service.
  svc.verify(a, "set@example.com");
  ASSERT_EQ(svc.post("/api/me/password", {{"password", "password-1"}}, a).status, 200);
  auto login = svc.post("/api/auth/login", {{"email", "set@example.com"}, {"password", "password-1"},
                                            {"deviceId", "web-set00002"}, {"deviceName", "Web"}});
  ASSERT_EQ(login.status, 200) << login.raw;
  const std::string b = login.body["token"]["token"];
  EXPECT_EQ(svc.get("/api/me/settings", b).body, expected);
  svc.restart();
  EXPECT_EQ(svc.get("/api/me/settings", b).body, expected);

  // Someone else's account is not touched.
  const std::string other = svc.sign_in("other@example.com", "email", "web-set00003");
  EXPECT_EQ(svc.get("/api/me/settings", other).body, kDefaults);
}

TEST_F(Settings, AWrongKeyOrValueRefusesTheWholeChange) {
  const std::string token = svc.sign_in("bad@example.com");
  struct Case {
    json body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {json::object(), "没有要改的设置"},
      {{{"clipboard", "all"}, {"localMode", true}}, "不认识的设置：localMode"},
      {{{"clipboard", "sometimes"}}, "设置 clipboard 的值不对"},
      {{{"digestDelivery", false}}, "不认识的设置：digestDelivery"},  // the digest's own subscription
      {{{"deliveryTime", "周二 09:00"}}, "设置 deliveryTime 的值不对"},
      {{{"moodCover", nullptr}}, "设置 moodCover 的值不对"},
      {{{"blocklist", "KeePassXC"}}, "设置 blocklist 的值不对"},
      {{{"blocklist", {"KeePassXC", "keepassxc"}}}, "设置 blocklist 的值不对"},  // the same program twice
      {{{"blocklist", {"  "}}}, "设置 blocklist 的值不对"},
      {{{"blocklist", {std::string(65, 'a')}}}, "设置 blocklist 的值不对"},
      {{{"blocklist", {1}}}, "设置 blocklist 的值不对"},
      {{{"weeklyDigest", "yes"}}, "设置 weeklyDigest 的值不对"},
      {{{"utcOffset", 15 * 60}}, "设置 utcOffset 的值不对"},
      {{{"utcOffset", -13 * 60}}, "设置 utcOffset 的值不对"},
      {{{"utcOffset", "+08:00"}}, "设置 utcOffset 的值不对"},
      {{{"utcOffset", 60}, {"moodCover", 1}}, "设置 moodCover 的值不对"},
  };
  for (const auto& c : cases) {
    auto res = svc.post("/api/me/settings", c.body, token);
    EXPECT_EQ(res.status, 400) << c.body.dump();
    EXPECT_EQ(res.body["error"], c.error) << c.body.dump();
  }
  EXPECT_EQ(svc.get("/api/me/settings", token).body, kDefaults);
}

TEST_F(Settings, TheBlocklistIsKeptWholeAndCanBeEmptied) {
  const std::string token = svc.sign_in("list@example.com");
  EXPECT_EQ(svc.get("/api/me/settings", token).body["blocklist"].size(), 12u);
  const json mine = {"KeePassXC", "Proton Pass"};
  EXPECT_EQ(svc.post("/api/me/settings", {{"blocklist", mine}}, token).body["blocklist"], mine);
  EXPECT_EQ(svc.get("/api/me/settings", token).body["blocklist"], mine);
  EXPECT_EQ(svc.post("/api/me/settings", {{"blocklist", json::array()}}, token).body["blocklist"], json::array());
  EXPECT_EQ(svc.get("/api/me/settings", token).body["blocklist"], json::array()) << "an empty list is not the presets";
}

TEST_F(Settings, NeedASignIn) {
  EXPECT_EQ(svc.get("/api/me/settings").status, 401);
  EXPECT_EQ(svc.post("/api/me/settings", {{"moodCover", false}}).status, 401);
}

}  // namespace
}  // namespace qlet::test
