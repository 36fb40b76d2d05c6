// Sign-in, codes, sessions, sensitive operations and account deletion.

#include <chrono>

#include "service_fixture.h"
#include "store/db.h"

namespace qlet::test {
namespace {

using Accounts = ServiceTest;

json code_request(const std::string& kind, const std::string& target, const std::string& purpose = "login") {
  return {{"kind", kind}, {"target", target}, {"purpose", purpose}};
}

json code_login(const std::string& kind, const std::string& target, const std::string& code) {
  return {{"kind", kind}, {"target", target}, {"code", code}, {"agree", true}, {"deviceId", "web-a"},
          {"deviceName", "Web"}};
}

// Binds a phone to the account behind `token`.
void bind_phone(ServiceProcess& s, const std::string& token, const std::string& phone) {
  ASSERT_EQ(s.post("/api/auth/code", code_request("phone", phone, "bind"), token).status, 200);
  auto res = s.post("/api/me/bind", {{"kind", "phone"}, {"target", phone}, {"code", s.latest_code(phone, "bind")}},
                    token);
  ASSERT_EQ(res.status, 200) << res.raw;
}

TEST_F(Accounts, CodeSignInCreatesTheAccountOnceAndReturnsToIt) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "new@example.com")).status, 200);
  auto first = svc.post("/api/auth/login-code", code_login("email", "new@example.com", svc.latest_code("new@example.com")));
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["isNew"], true);
  const std::string token = first.body["token"]["token"];
  EXPECT_GE(token.size(), 43u);  // 256 bits
  bind_phone(svc, token, "13800138000");

  auto me = svc.get("/api/me", token);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["idents"], json::parse(R"([{"kind":"phone","value":"13800138000","masked":"138****8000"},
                                              {"kind":"email","value":"new@example.com","masked":"n***@example.com"}])"));
  EXPECT_EQ(me.body["hasPassword"], false);
  EXPECT_EQ(me.body["fragmentCount"], 0);

  // Signing in by the bound phone reaches the same account.
  ASSERT_EQ(svc.post("/api/auth/code", code_request("phone", "13800138000")).status, 200);
  auto again = svc.post("/api/auth/login-code", code_login("phone", "13800138000", svc.latest_code("13800138000")));
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["isNew"], false);
  EXPECT_EQ(svc.get("/api/me", again.body["token"]["token"]).body["userId"], me.body["userId"]);
}

TEST_F(Accounts, CodesAreSingleUseAndDieAfterFiveWrongTries) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "a@example.com")).status, 200);
  const std::string code = svc.latest_code("a@example.com");
  const std::string wrong = code == "000000" ? "111111" : "000000";
  for (int i = 0; i < 4; ++i) {
    auto res = svc.post("/api/auth/login-code", code_login("email", "a@example.com", wrong));
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.body["error"], "验证码不对，请检查后重试");
  }
  auto fifth = svc.post("/api/auth/login-code", code_login("email", "a@example.com", wrong));
  EXPECT_EQ(fifth.body["error"], "验证码错误次数太多，请重新获取");
  // Even the right code is refused once the tries are used up.
  auto right = svc.post("/api/auth/login-code", code_login("email", "a@example.com", code));
  EXPECT_EQ(right.status, 400);
  EXPECT_FALSE(right.body.contains("token"));
}

TEST_F(Accounts, AUsedCodeCannotSignInTwice) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "b@example.com")).status, 200);
  const std::string code = svc.latest_code("b@example.com");
  ASSERT_EQ(svc.post("/api/auth/login-code", code_login("email", "b@example.com", code)).status, 200);
  auto again = svc.post("/api/auth/login-code", code_login("email", "b@example.com", code));
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body["error"], "验证码已失效，请重新获取");
}

TEST_F(Accounts, OneCodePerTargetAndMinute) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "c@example.com")).status, 200);
  auto second = svc.post("/api/auth/code", code_request("email", "C@Example.com "));
  EXPECT_EQ(second.status, 429);
  EXPECT_TRUE(second.body["error"].get<std::string>().find("秒后再试") != std::string::npos) << second.raw;
  // Other targets are not held up.
  EXPECT_EQ(svc.post("/api/auth/code", code_request("email", "d@example.com")).status, 200);
}

constexpr int64_t kSecond = 1000, kMinute = 60 * kSecond, kDay = 24 * 60 * kMinute;

// The service's clock is moved on, so limits are reached without waiting;
// each step stays clear of the limit by more than a busy machine takes.
TEST_F(Accounts, CodesCanBeSentAgainAfterAMinuteAndLapseAfterTen) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "early@example.com")).status, 200);
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "late@example.com")).status, 200);
  svc.advance_clock(50 * kSecond);
  EXPECT_EQ(svc.post("/api/auth/code", code_request("email", "late@example.com")).status, 429);
  svc.advance_clock(9 * kMinute);
  auto early = svc.post("/api/auth/login-code", code_login("email", "early@example.com",
                                                           svc.latest_code("early@example.com")));
  EXPECT_EQ(early.status, 200) << early.raw;

  svc.advance_clock(kMinute);
  auto late = svc.post("/api/auth/login-code", code_login("email", "late@example.com",
                                                          svc.latest_code("late@example.com")));
  EXPECT_EQ(late.status, 400);
  EXPECT_EQ(late.body["error"], "验证码已失效，请重新获取");
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "late@example.com")).status, 200);
  EXPECT_EQ(svc.post("/api/auth/login-code", code_login("email", "late@example.com",
                                                         svc.latest_code("late@example.com")))
                .status,
            200);
}

TEST_F(Accounts, AVerificationHoldsForTenMinutes) {
  const std::string token = svc.sign_in("window@example.com");
  svc.verify(token, "window@example.com");
  svc.advance_clock(9 * kMinute);
  EXPECT_EQ(svc.post("/api/me/password", {{"password", "12345678"}}, token).status, 200);
  svc.advance_clock(kMinute + 10 * kSecond);
  auto late = svc.post("/api/me/password", {{"password", "87654321"}}, token);
  EXPECT_EQ(late.status, 403);
  EXPECT_EQ(late.body["needVerify"], true);
}

TEST_F(Accounts, ASessionLapsesAfterNinetyUnusedDays) {
  const std::string token = svc.sign_in("idle@example.com");
  for (int use = 0; use < 2; ++use) {
    svc.advance_clock(89 * kDay);
    ASSERT_EQ(svc.get("/api/me", token).status, 200) << "use " << use;  // each use starts the count again
  }
  svc.advance_clock(90 * kDay + kMinute);
  EXPECT_EQ(svc.get("/api/me", token).status, 401);
}

TEST_F(Accounts, AfterTheGracePeriodADeletedAccountIsGone) {
  const std::string token = svc.sign_in("gone@example.com");
  ASSERT_EQ(svc.capture(token, "删掉了", "c-gone").status, 201);
  svc.verify(token, "gone@example.com");
  ASSERT_EQ(svc.post("/api/me/delete", json::object(), token).status, 200);
  svc.advance_clock(7 * kDay + kMinute);

  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "gone@example.com")).status, 200);
  auto again = svc.post("/api/auth/login-code", code_login("email", "gone@example.com",
                                                           svc.latest_code("gone@example.com")));
  ASSERT_EQ(again.status, 200) << again.raw;
  EXPECT_EQ(again.body["isNew"], true);
  EXPECT_EQ(svc.get("/api/me", again.body["token"]["token"]).body["fragmentCount"], 0);
}

TEST_F(Accounts, TheClockOnlyMovesForward) {
  for (const json& step : {json{{"advanceMs", -1}}, json{{"advanceMs", "60000"}}, json::object()})
    EXPECT_EQ(svc.post("/dev/clock", step).status, 400) << step;
  ServiceProcess plain({}, false);
  EXPECT_EQ(plain.post("/dev/clock", {{"advanceMs", 1000}}).status, 404);
}

TEST_F(Accounts, MalformedRequestsAreRefusedWithTheUsersText) {
  struct Case {
    const char* name;
    json body;
    int status;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"short phone", code_request("phone", "1380013800"), 400, "请输入正确的手机号"},
      {"letters in phone", code_request("phone", "1380013800a"), 400, "请输入正确的手机号"},
      {"phone not starting with 1", code_request("phone", "23800138000"), 400, "请输入正确的手机号"},
      {"e-mail without at", code_request("email", "a.example.com"), 400, "请输入正确的邮箱"},
      {"e-mail with blank", code_request("email", "a b@example.com"), 400, "请输入正确的邮箱"},
      {"e-mail without dot", code_request("email", "a@example"), 400, "请输入正确的邮箱"},
      {"e-mail with NUL", code_request("email", std::string("a\0b@example.com", 15)), 400, "请输入正确的邮箱"},
      {"e-mail with a control", code_request("email", "a\x7f@example.com"), 400, "请输入正确的邮箱"},
      {"e-mail with zero-width space", code_request("email", "a\u200b@example.com"), 400, "请输入正确的邮箱"},
      {"e-mail with RTL override", code_request("email", "a\u202e@example.com"), 400, "请输入正确的邮箱"},
      {"e-mail with BOM", code_request("email", "\ufeffa@example.com"), 400, "请输入正确的邮箱"},
      {"unknown kind", code_request("wechat", "x"), 400, "只支持手机号或邮箱"},
      {"unknown purpose", code_request("email", "e@example.com", "reset"), 400, "验证码用途不对"},
  };
  for (const auto& c : cases) {
    auto res = svc.post("/api/auth/code", c.body);
    EXPECT_EQ(res.status, c.status) << c.name;
    EXPECT_EQ(res.body["error"], c.error) << c.name;
  }
  auto not_json = svc.request("POST", "/api/auth/code", {}, {}, {{"Content-Type", "application/json"}});
  EXPECT_EQ(not_json.status, 400);
}

TEST_F(Accounts, InternationalAddressesStillPass) {
  EXPECT_EQ(svc.post("/api/auth/code", code_request("email", "用户@例子.中国")).status, 200);
}

TEST_F(Accounts, CodeSendsAreLimitedPerClientAndOverall) {
  // Distinct targets, so the per-target minute never applies.
  int n = 0;
  auto send_from = [&](const std::string& source) {
    const std::string target = "t" + std::to_string(n++) + "@example.com";
    return svc.request("POST", "/api/auth/code", code_request("email", target), {}, {}, source);
  };
  for (int i = 0; i < 20; ++i) ASSERT_EQ(send_from("127.0.0.1").status, 200) << i;
  auto refused = send_from("127.0.0.1");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["error"], "验证码请求太多，请稍后再试");
  // Another client is not held back by the first one's sends...
  for (int i = 0; i < 20; ++i) ASSERT_EQ(send_from("127.0.0.2").status, 200) << i;
  for (int c = 3; c <= 5; ++c)
    for (int i = 0; i < 20; ++i) ASSERT_EQ(send_from("127.0.0." + std::to_string(c)).status, 200) << c << ' ' << i;
  // ...but all clients together have a ceiling.
  auto busy = send_from("127.0.0.6");
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(busy.body["error"], "验证码服务繁忙，请稍后再试");
  // A restart forgets neither count.
  svc.restart();
  EXPECT_EQ(send_from("127.0.0.1").status, 429);
  EXPECT_EQ(send_from("127.0.0.6").body["error"], "验证码服务繁忙，请稍后再试");
  // Both lift once the window has passed.
  svc.advance_clock(10 * 60'000 + 1000);
  EXPECT_EQ(send_from("127.0.0.1").status, 200);
  EXPECT_EQ(send_from("127.0.0.6").status, 200);
}

TEST_F(Accounts, PhoneNumbersAreNormalised) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("phone", "+86 138-0013-8001")).status, 200);
  EXPECT_EQ(svc.latest_code("13800138001").size(), 6u);
}

TEST_F(Accounts, SignInNeedsTheAgreement) {
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "f@example.com")).status, 200);
  json body = code_login("email", "f@example.com", svc.latest_code("f@example.com"));
  body["agree"] = false;
  auto res = svc.post("/api/auth/login-code", body);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body["error"], "请先同意用户协议和隐私政策");
}

TEST_F(Accounts, CodeRequestsDoNotRevealWhetherAnAccountExists) {
  svc.sign_in("known@example.com");
  auto known = svc.post("/api/auth/code", code_request("email", "known@example.com", "verify"));
  auto unknown = svc.post("/api/auth/code", code_request("email", "nobody@example.com", "verify"));
  EXPECT_EQ(known.status, unknown.status);
  EXPECT_EQ(known.raw, unknown.raw);
}

TEST_F(Accounts, PasswordSignInAfterSettingOne) {
  const std::string token = svc.sign_in("p@example.com");
  svc.verify(token, "p@example.com");
  EXPECT_EQ(svc.post("/api/me/password", {{"password", "short7!"}}, token).body["error"], "密码至少 8 位");
  ASSERT_EQ(svc.post("/api/me/password", {{"password", "correct horse"}}, token).status, 200);
  EXPECT_EQ(svc.get("/api/me", token).body["hasPassword"], true);

  json login = {{"email", " P@example.com"}, {"password", "correct horse"}, {"deviceId", "web-b"}, {"deviceName", "Web"}};
  auto ok = svc.post("/api/auth/login", login);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(svc.get("/api/me", ok.body["token"]["token"]).status, 200);

  // Wrong password and unknown account read the same.
  login["password"] = "wrong horse";
  auto wrong = svc.post("/api/auth/login", login);
  login["email"] = "nobody@example.com";
  auto unknown = svc.post("/api/auth/login", login);
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.raw, unknown.raw);
  EXPECT_EQ(wrong.body["error"], "邮箱或密码不对");
}

// Gives the account behind `token` a password and signs in with it on `device`; returns that token.
std::string password_device(ServiceProcess& s, const std::string& token, const std::string& email,
                            const std::string& device) {
  s.verify(token, email);
  EXPECT_EQ(s.post("/api/me/password", {{"password", "password-1"}}, token).status, 200);
  auto res = s.post("/api/auth/login",
                    {{"email", email}, {"password", "password-1"}, {"deviceId", device}, {"deviceName", "Web"}});
  EXPECT_EQ(res.status, 200) << res.raw;
  return res.body["token"]["token"];
}

TEST_F(Accounts, RepeatedWrongPasswordsAreHeldOffForEveryAddressAlike) {
  const std::string token = svc.sign_in("brute@example.com");
  password_device(svc, token, "brute@example.com", "web-brute001");
  for (const std::string email : {"brute@example.com", "nobody@example.com"}) {
    json login = {{"email", email}, {"password", "guess-guess"}, {"deviceId", "web-x"}, {"deviceName", "Web"}};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(svc.post("/api/auth/login", login).status, 401) << email;
    auto held = svc.post("/api/auth/login", login);
    EXPECT_EQ(held.status, 429) << email;
    EXPECT_EQ(held.body["error"], "密码错误次数太多，请 15 分钟后再试");
  }
  // Even the right password waits; code sign-in is unaffected.
  auto right = svc.post("/api/auth/login", {{"email", "brute@example.com"}, {"password", "password-1"},
                                            {"deviceId", "web-x"}, {"deviceName", "Web"}});
  EXPECT_EQ(right.status, 429);
}

// Each sensitive operation: refused with needVerify, then done after /api/me/verify.
TEST_F(Accounts, SensitiveOperationsAskForVerificationThenSucceed) {
  struct Op {
    const char* name;
    std::string method, path;
    json body;
  };
  for (const Op& op : std::vector<Op>{
           {"unbind", "DELETE", "/api/me/idents/phone", nullptr},
           {"password", "POST", "/api/me/password", {{"password", "12345678"}}},
           {"revoke others", "POST", "/api/me/sessions/revoke-others", json::object()},
           {"delete", "POST", "/api/me/delete", json::object()},
       }) {
    ServiceProcess s;
    const std::string token = s.sign_in("v@example.com");
    bind_phone(s, token, "13900139000");  // a second identity, so unbinding is allowed
    std::optional<json> body;
    if (!op.body.is_null()) body = op.body;
    auto refused = s.request(op.method, op.path, body, token);
    EXPECT_EQ(refused.status, 403) << op.name;
    EXPECT_EQ(refused.body["needVerify"], true) << op.name;
    s.verify(token, "v@example.com");
    auto done = s.request(op.method, op.path, body, token);
    EXPECT_EQ(done.status, 200) << op.name << ": " << done.raw;
  }
}

TEST_F(Accounts, VerificationOnlyWithTheAccountsOwnIdentity) {
  const std::string token = svc.sign_in("own@example.com");
  svc.sign_in("other@example.com");
  ASSERT_EQ(svc.post("/api/auth/code", code_request("email", "other@example.com", "verify")).status, 200);
  auto res = svc.post("/api/me/verify", {{"kind", "email"}, {"target", "other@example.com"},
                                         {"code", svc.latest_code("other@example.com", "verify")}}, token);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(svc.post("/api/me/delete", json::object(), token).body["needVerify"], true);
}

TEST_F(Accounts, TheLastIdentityCannotBeUnbound) {
  const std::string token = svc.sign_in("last@example.com");
  svc.verify(token, "last@example.com");
  auto res = svc.del("/api/me/idents/email", token);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body["error"], "至少保留一种登录方式");
  EXPECT_EQ(svc.del("/api/me/idents/phone", token).status, 404);
  EXPECT_EQ(svc.del("/api/me/idents/wechat", token).status, 400);
}

TEST_F(Accounts, BindingAnIdentityOfAnotherAccountIsRefused) {
  svc.sign_in("13700137000", "phone");
  const std::string token = svc.sign_in("bind@example.com");
  ASSERT_EQ(svc.post("/api/auth/code", code_request("phone", "13700137000", "bind"), token).status, 200);
  auto res = svc.post("/api/me/bind", {{"kind", "phone"}, {"target", "13700137000"},
                                       {"code", svc.latest_code("13700137000", "bind")}}, token);
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.body["error"], "这个手机号已绑定其他账号");
}

TEST_F(Accounts, BindingWithoutTheCodeDoesNotTellWhetherTheAddressIsTaken) {
  svc.sign_in("taken@example.com");
  const std::string token = svc.sign_in("binder@example.com", "email", "web-bind0002");
  for (const char* target : {"taken@example.com", "free@example.com"}) {
    // No code was ever sent, then a wrong one.
    auto none = svc.post("/api/me/bind", {{"kind", "email"}, {"target", target}, {"code", "123456"}}, token);
    ASSERT_EQ(svc.post("/api/auth/code", code_request("email", target, "bind"), token).status, 200);
    const std::string code = svc.latest_code(target, "bind");
    auto wrong = svc.post("/api/me/bind",
                          {{"kind", "email"}, {"target", target}, {"code", code == "000000" ? "111111" : "000000"}},
                          token);
    EXPECT_EQ(none.status, 400) << target;
    EXPECT_EQ(none.body["error"], "验证码已失效，请重新获取") << target;
    EXPECT_EQ(wrong.status, 400) << target;
    EXPECT_EQ(wrong.body["error"], "验证码不对，请检查后重试") << target;
  }
}

TEST_F(Accounts, SessionsListRevokeAndLogout) {
  const std::string a = svc.sign_in("s@example.com", "email", "web-aaaa0001");
  const std::string b = password_device(svc, a, "s@example.com", "web-bbbb0002");

  auto list = svc.get("/api/me/sessions", a);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body.size(), 2u);
  std::string b_id;
  for (const auto& s : list.body) {
    EXPECT_TRUE(s.contains("lastSeenAt"));
    if (s["current"] == true) EXPECT_EQ(s["deviceName"], "Mac");
    else b_id = s["id"];
  }
  ASSERT_FALSE(b_id.empty());

  EXPECT_EQ(svc.del("/api/me/sessions/nosuch", a).status, 404);
  ASSERT_EQ(svc.del("/api/me/sessions/" + b_id, a).status, 200);
  EXPECT_EQ(svc.get("/api/me", b).status, 401);

  ASSERT_EQ(svc.post("/api/auth/logout", json::object(), a).status, 200);
  auto after = svc.get("/api/me", a);
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.body["error"], "登录已过期，请重新登录");
}

TEST_F(Accounts, SigningInOnTheSameDeviceReplacesItsSession) {
  const std::string first = svc.sign_in("dev@example.com", "email", "web-same0001");
  const std::string again = password_device(svc, first, "dev@example.com", "web-same0001");
  EXPECT_EQ(svc.get("/api/me", first).status, 401);
  EXPECT_EQ(svc.get("/api/me/sessions", again).body.size(), 1u);
}

TEST_F(Accounts, DeletionSignsOutAndSigningInWithinTheGraceRestoresEverything) {
  const std::string token = svc.sign_in("del@example.com");
  bind_phone(svc, token, "13600136000");
  ASSERT_EQ(svc.capture(token, "留着我", "c-del-1").status, 201);
  svc.verify(token, "del@example.com");
  ASSERT_EQ(svc.post("/api/me/delete", json::object(), token).status, 200);
  EXPECT_EQ(svc.get("/api/me", token).status, 401);
  EXPECT_EQ(svc.get("/api/sync?since=0", token).status, 401);

  const std::string back = svc.sign_in("13600136000", "phone");
  auto me = svc.get("/api/me", back);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["fragmentCount"], 1);
  EXPECT_EQ(svc.get("/api/sync?since=0", back).body["puts"][0]["content"], "留着我");
}

// Sets when the session of `device` was last used, straight in the stopped service's database.
void set_last_seen(ServiceProcess& s, const std::string& device, int64_t ms) {
  auto db = store::connect(s.database());
  EXPECT_EQ(db->run("UPDATE sessions SET last_seen_ms = ?1 WHERE device_id = ?2", ms, device), 1);
}

TEST_F(Accounts, SessionsUnusedForNinetyDaysAreSignedOut) {
  const std::string keep = svc.sign_in("idle@example.com", "email", "web-idle0001");
  const std::string recent = password_device(svc, keep, "idle@example.com", "web-idle0002");
  auto login = svc.post("/api/auth/login", {{"email", "idle@example.com"}, {"password", "password-1"},
                                            {"deviceId", "web-idle0003"}, {"deviceName", "Web"}});
  ASSERT_EQ(login.status, 200) << login.raw;
  const std::string stale = login.body["token"]["token"];
  svc.stop();
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t day = 24LL * 60 * 60 * 1000;
  set_last_seen(svc, "web-idle0002", now - 89 * day);
  set_last_seen(svc, "web-idle0003", now - 91 * day);
  svc.start();

  EXPECT_EQ(svc.get("/api/me", stale).status, 401);
  EXPECT_EQ(svc.get("/api/me", recent).status, 200);
  auto list = svc.get("/api/me/sessions", keep);
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.body.size(), 2u) << list.raw;
  for (const auto& session : list.body) EXPECT_NE(session["deviceName"], nullptr);
}

}  // namespace
}  // namespace qlet::test
