// The HTTP front: CORS, JSON errors, the page's files, the captcha stand-in,
// the app version.
#include <fstream>
#include <regex>

#include "service_fixture.h"

namespace qlet::test {
namespace {
namespace fs = std::filesystem;

Response with_origin(const ServiceProcess& svc, const std::string& method, const std::string& path,
                     const std::string& origin, httplib::Headers extra = {}) {
  extra.emplace("Origin", origin);
  return svc.request(method, path, {}, {}, extra);
}

TEST(Cors, OnlyListedOriginsAreAllowedAndNeverAWildcard) {
  ServiceProcess svc({"--allow-origin", "http://localhost:5173"});
  struct Case {
    std::string origin;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"quillet://localhost", true},
      {svc.origin(), true},
      {"http://localhost:" + std::to_string(svc.port()), true},
      {"http://localhost:5173", true},
      {"http://evil.example", false},
      {"null", false},
      {"quillet://localhost.evil", false},
  };
  for (const auto& c : cases) {
    auto res = with_origin(svc, "GET", "/api/app-version", c.origin);
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.header("Vary"), "Origin") << c.origin;
    EXPECT_EQ(res.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    EXPECT_EQ(res.header("Access-Control-Allow-Credentials"), "") << c.origin;

    auto pre = with_origin(svc, "OPTIONS", "/api/fragments", c.origin,
                           {{"Access-Control-Request-Method", "POST"},
                            {"Access-Control-Request-Headers", "content-type, authorization"}});
    EXPECT_EQ(pre.status, c.allowed ? 204 : 403) << c.origin;
    if (c.allowed) {
      EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("authorization"), std::string::npos);
      EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("content-type"), std::string::npos);
      EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("DELETE"), std::string::npos);
    }
  }
}

TEST(Errors, UnknownRoutesAndMethodsAnswerJson) {
  ServiceProcess svc;
  auto missing = svc.get("/api/nothing-here");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.contains("error"));
  auto method = svc.request("PUT", "/api/fragments", json::object());
  EXPECT_EQ(method.status, 405);
  EXPECT_TRUE(method.body.contains("error"));
  // Without --ui there is no page.
  EXPECT_EQ(svc.get("/").status, 404);
}

TEST(Errors, EveryUserRouteNeedsAValidToken) {
  ServiceProcess svc;
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/sync?since=0"},        {"GET", "/api/fragments"},          {"POST", "/api/fragments"},
      {"DELETE", "/api/fragments/f1"},     {"POST", "/api/media"},             {"POST", "/api/media/refresh"},
      {"GET", "/api/me"},                  {"POST", "/api/me/verify"},         {"POST", "/api/me/bind"},
      {"DELETE", "/api/me/idents/phone"},  {"POST", "/api/me/password"},       {"GET", "/api/me/sessions"},
      {"DELETE", "/api/me/sessions/s1"},   {"POST", "/api/me/sessions/revoke-others"},
      {"GET", "/api/me/export?format=json"}, {"POST", "/api/me/delete"},       {"POST", "/api/auth/logout"},
  };
  for (const auto& [method, path] : routes) {
    auto res = svc.request(method, path, json::object(), "forged-token");
    EXPECT_EQ(res.status, 401) << method << " " << path;
    EXPECT_EQ(res.body["error"], "登录已过期，请重新登录") << method << " " << path;
  }
}

TEST(Errors, ATokenWithAnythingAppendedIsNoToken) {
  ServiceProcess svc;
  const std::string token = svc.sign_in("junk@example.com");
  ASSERT_EQ(svc.get("/api/me", token).status, 200);
  // Visible junk makes it no token; a control character (a NUL would cut the
  // value where the parser reads it) refuses the whole head.
  const std::vector<std::pair<std::string, const char*>> tails = {{" junk", "HTTP/1.1 401"},
                                                                  {"\xe2\x80\x8b", "HTTP/1.1 401"},
                                                                  {std::string("\0junk", 5), "HTTP/1.1 400"},
                                                                  {"\x01", "HTTP/1.1 400"}};
  for (const auto& [tail, status] : tails) {
    const std::string request = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + tail +
                                "\r\nConnection: close\r\n\r\n";
    const std::string answer = svc.exchange(request);
    EXPECT_EQ(answer.rfind(status, 0), 0u) << testing::PrintToString(tail) << answer.substr(0, 40);
  }
}

TEST(Errors, RequestHeadsBeyondTheCapsAreRefused) {
  ServiceProcess svc;
  struct Case {
    const char* name;
    int count;
    size_t value_bytes;
    const char* status;
  };
  for (const Case& c : std::vector<Case>{{"ordinary", 20, 100, "HTTP/1.1 200"},
                                         {"too many", 150, 10, "HTTP/1.1 431"},
                                         {"too large", 20, 4000, "HTTP/1.1 431"}}) {
    std::string request = "GET /api/app-version HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (int i = 0; i < c.count; ++i) request += "X-Pad-" + std::to_string(i) + ": " + std::string(c.value_bytes, 'p') + "\r\n";
    const std::string answer = svc.exchange(request + "\r\n");
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << c.name << ": " << answer.substr(0, 40);
  }
}

TEST(Errors, AJsonBodyFollowedByANulAndMoreIsRefused) {
  ServiceProcess svc;
  const std::string body = std::string(R"({"kind":"email","target":"nul@example.com","purpose":"login"})") +
                           std::string("\0{\"x\":1}", 8);
  auto res = svc.raw_post("/api/auth/code", body, "application/json", "");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body["error"], "请求内容不是有效的 JSON");
  std::ifstream codes(svc.codes_file());
  EXPECT_FALSE(codes.good() && codes.peek() != EOF) << "no code may be sent for a refused body";
}

TEST(AppVersion, BuiltAtUsesTheBuildStampForm) {
  ServiceProcess svc;
  auto res = svc.get("/api/app-version");
  ASSERT_EQ(res.status, 200);
  EXPECT_TRUE(std::regex_match(res.body["builtAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})")));
}

TEST(AppVersion, AnnouncesTheClientBuildItIsGiven) {
  ServiceProcess named({"--client-built-at", "2026-12-21 01:20"});
  EXPECT_EQ(named.get("/api/app-version").body["builtAt"], "2026-12-21 01:20");

  // A page build served with --ui carries its own stamp.
  fs::path ui = make_temp_dir("qlet-ui-stamp");
  std::ofstream(ui / "index.html") << "<!doctype html>";
  std::ofstream(ui / "build-stamp.json") << R"({"builtAt":"2026-12-20 22:05"})";
  ServiceProcess serving({"--ui", ui.string()});
  EXPECT_EQ(serving.get("/api/app-version").body["builtAt"], "2026-12-20 22:05");
}

class Page : public ::testing::Test {
 protected:
  static fs::path make_ui() {
    fs::path root = make_temp_dir("qlet-ui");
    fs::create_directories(root / "ui" / "assets");
    std::ofstream(root / "ui" / "index.html") << "<!doctype html><title>Quillet</title>";
    std::ofstream(root / "ui" / "assets" / "app.js") << "console.log(1)";
    std::ofstream(root / "ui" / "assets" / "font.woff2") << "wOF2";
    std::ofstream(root / "secret.txt") << "outside";
    return root;
  }
  fs::path root = make_ui();
  ServiceProcess svc{{"--ui", (root / "ui").string()}};
  ~Page() override { fs::remove_all(root); }
};

TEST_F(Page, FilesAreServedWithTheirTypes) {
  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  for (const Case& c : std::vector<Case>{
           {"/", 200, "text/html; charset=utf-8"},
           {"/index.html?capture=1", 200, "text/html; charset=utf-8"},
           {"/assets/app.js", 200, "text/javascript; charset=utf-8"},
           {"/assets/font.woff2", 200, "font/woff2"},
           {"/assets/missing.js", 404, "application/json"},
           {"/settings", 200, "text/html; charset=utf-8"},  // the page's own addresses
       }) {
    auto res = svc.get(c.path);
    EXPECT_EQ(res.status, c.status) << c.path;
    EXPECT_EQ(res.header("Content-Type"), c.type) << c.path;
  }
  // API paths never fall back to the page.
  EXPECT_EQ(svc.get("/api/unknown").header("Content-Type"), "application/json");
}

TEST_F(Page, PagesCarryAPolicyAndApiAnswersAreNeverCached) {
  for (const char* path : {"/", "/settings"}) {
    const std::string csp = svc.get(path).header("Content-Security-Policy");
    EXPECT_NE(csp.find("default-src 'self'"), std::string::npos) << path;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << path;
  }
  const std::string token = svc.sign_in("cache@example.com");
  for (const Response& res : {svc.get("/api/me", token), svc.get("/api/me"), svc.get("/api/unknown"),
                              svc.get("/api/app-version")}) {
    EXPECT_EQ(res.header("Cache-Control"), "no-store") << res.raw;
    EXPECT_EQ(res.header("Content-Security-Policy"), "");
  }
}

TEST(Files, TheDataAndCodesFilesAreTheOwnersAlone) {
  ServiceProcess svc;
  svc.sign_in("mode@example.com");  // writes the database, its log and a code
  const fs::path data = svc.dir() / "data";
  std::vector<fs::path> files = {svc.codes_file()};
  for (const auto& entry : fs::directory_iterator(data))
    if (entry.is_regular_file()) files.push_back(entry.path());
  ASSERT_GE(files.size(), 3u);  // the codes, the database and its -wal at least
  for (const auto& f : files) {
    const auto perms = fs::status(f).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << f;
  }
}

TEST_F(Page, NothingOutsideTheDirectoryIsReachable) {
  for (const char* path : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                           "/assets/%2e%2e/%2e%2e/secret.txt", "/..%2fsecret.txt"}) {
    auto res = svc.get(path);
    EXPECT_EQ(res.raw.find("outside"), std::string::npos) << path;
  }
}

TEST(Captcha, NotConfiguredMeansNoAppIdAndNoTicketNeeded) {
  ServiceProcess svc;
  EXPECT_TRUE(svc.get("/api/auth/captcha-config").body["appId"].is_null());
  EXPECT_EQ(svc.get("/dev/captcha.js").status, 404);
  EXPECT_EQ(svc.post("/api/auth/code", {{"kind", "phone"}, {"target", "13800138000"}, {"purpose", "login"}}).status,
            200);
}

TEST(Captcha, TheStandInIssuesSingleUseTicketsThatPhoneCodesNeed) {
  ServiceProcess svc({"--captcha-app-id", "190000001"});
  EXPECT_EQ(svc.get("/api/auth/captcha-config").body["appId"], "190000001");
  auto script = svc.get("/dev/captcha.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_NE(script.raw.find("TencentCaptcha"), std::string::npos);

  json code = {{"kind", "phone"}, {"target", "13800138000"}, {"purpose", "login"}};
  EXPECT_EQ(svc.post("/api/auth/code", code).body["error"], "请先完成安全验证");
  code["ticket"] = "forged";
  code["randstr"] = "x";
  EXPECT_EQ(svc.post("/api/auth/code", code).body["error"], "安全验证已失效，请重新验证");

  auto pass = svc.post("/dev/captcha/ticket", json::object());
  code["ticket"] = pass.body["ticket"];
  code["randstr"] = pass.body["randstr"];
  EXPECT_EQ(svc.post("/api/auth/code", code).status, 200);
  code["target"] = "13800138001";
  EXPECT_EQ(svc.post("/api/auth/code", code).status, 400);  // used up
  // E-mail codes go without it.
  EXPECT_EQ(svc.post("/api/auth/code", {{"kind", "email"}, {"target", "a@example.com"}, {"purpose", "login"}}).status,
            200);
}

TEST(Codes, WithoutDevModeThereIsNoDeliveryAndTheRequestFailsClearly) {
  ServiceProcess svc({}, false);
  auto res = svc.post("/api/auth/code", {{"kind", "email"}, {"target", "a@example.com"}, {"purpose", "login"}});
  EXPECT_EQ(res.status, 503);
  EXPECT_EQ(res.body["error"], "验证码服务还没开通，暂时无法发送");
  EXPECT_EQ(svc.post("/dev/faults", {{"method", "GET"}, {"path", "/api/me"}}).status, 404);
}

TEST(Export, MarkdownAndJsonHoldTheFragments) {
  ServiceProcess svc;
  const std::string token = svc.sign_in("exp@example.com");
  svc.capture(token, "导出这一条", "e-1");
  auto md = svc.get("/api/me/export?format=markdown", token);
  ASSERT_EQ(md.status, 200);
  EXPECT_TRUE(std::regex_match(md.body["filename"].get<std::string>(), std::regex(R"(quillet-\d{8}\.md)")));
  EXPECT_NE(md.body["content"].get<std::string>().find("导出这一条"), std::string::npos);
  auto js = svc.get("/api/me/export?format=json", token);
  ASSERT_EQ(js.status, 200);
  json doc = json::parse(js.body["content"].get<std::string>());
  EXPECT_EQ(doc["fragments"][0]["content"], "导出这一条");
  EXPECT_EQ(svc.get("/api/me/export?format=pdf", token).status, 400);
}

}  // namespace
}  // namespace qlet::test
