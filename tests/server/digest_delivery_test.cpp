// The weekly digest arrives at the user's delivery time on their own clock,
// never before; switched off at that moment the week is passed over; the
// digest's unsubscribe and the settings screen share one value.
#include <thread>

#include "service/civil.h"
#include "service/organise/delivery.h"
#include "service_fixture.h"
#include "store/db.h"

namespace qlet::test {
namespace {

using namespace std::chrono_literals;
namespace delivery = organise::delivery;

int64_t at(const char* iso) { return civil::parse_iso(iso).value(); }

TEST(DeliverySchedule, TheLatestAndNextMomentOnTheUsersClock) {
  struct Case {
    const char* time;
    int offset;
    const char* now;
    const char* latest;
    const char* week;  // the Monday of the week that moment brings
  };
  const Case cases[] = {
      // Monday 08:00 in Beijing is Monday 00:00 UTC: the week just ended.
      {"周一 08:00", 480, "2026-12-21T00:00:00.000Z", "2026-12-21T00:00:00.000Z", "2026-12-14"},
      {"周一 08:00", 480, "2026-12-20T23:59:59.999Z", "2026-12-14T00:00:00.000Z", "2026-12-07"},
      // Sunday 20:00 brings the week ending that evening.
      {"周日 20:00", 480, "2026-12-27T12:00:00.000Z", "2026-12-27T12:00:00.000Z", "2026-12-21"},
      {"周日 20:00", 480, "2026-12-27T11:59:00.000Z", "2026-12-20T12:00:00.000Z", "2026-12-14"},
      // In Berlin (UTC+1) and New York (UTC-5) the same words are other moments.
      {"周一 08:00", 60, "2026-12-21T07:00:00.000Z", "2026-12-21T07:00:00.000Z", "2026-12-14"},
      {"周一 08:00", -300, "2026-12-21T12:59:00.000Z", "2026-12-14T13:00:00.000Z", "2026-12-07"},
      // Across a year's end.
      {"周一 08:00", 480, "2027-01-04T00:00:00.000Z", "2027-01-04T00:00:00.000Z", "2026-12-28"},
  };
  for (const auto& c : cases) {
    auto s = delivery::parse_schedule(c.time);
    ASSERT_TRUE(s) << c.time;
    auto m = delivery::latest(*s, c.offset, at(c.now));
    EXPECT_EQ(civil::iso_utc(m.at_ms), c.latest) << c.time << " " << c.offset << " " << c.now;
    EXPECT_EQ(civil::iso(m.week.monday), c.week) << c.time << " " << c.now;
    auto n = delivery::next(*s, c.offset, at(c.now));
    EXPECT_EQ(n.at_ms, m.at_ms + 7 * civil::kDay);
    EXPECT_GT(n.at_ms, at(c.now));
  }
  for (const char* bad : {"", "周一", "周八 08:00", "周一 24:00", "周一 08:60", "周一 08:00 ", "周一 8:00"})
    EXPECT_FALSE(delivery::parse_schedule(bad)) << bad;
}

class Delivery : public ::testing::Test {
 protected:
  ServiceProcess svc{{"--process-delay-ms", "30", "--deep-delay-ms", "60"}};
  std::string token = svc.sign_in("digest@example.com");
  int seq = 0;

  int64_t service_now() { return at(svc.post("/dev/clock", {{"advanceMs", 0}}).body["now"].get<std::string>().c_str()); }

  json settings() { return svc.get("/api/me/settings", token).body; }

  // The user's next delivery moment as the service's clock stands.
  delivery::Moment next_moment() {
    json s = settings();
    return delivery::next(*delivery::parse_schedule(s["deliveryTime"]), s["utcOffset"].get<int>(), service_now());
  }

  // A capture an hour into the week `m` brings, organised.
  void capture_into(const delivery::Moment& m, const std::string& text) {
    const int64_t when = delivery::start_ms(m.week.monday, settings()["utcOffset"].get<int>()) + 60 * civil::kMinute;
    auto res = svc.post("/api/fragments",
                        {{"content", text}, {"channel", "hotkey"}, {"clientId", "d-" + std::to_string(++seq)},
                         {"capturedAt", civil::iso_utc(when)}},
                        token);
    ASSERT_EQ(res.status, 201) << res.raw;
    const std::string id = res.body["fragment"]["id"];
    for (int i = 0; i < 400; ++i) {
      for (const auto& f : svc.get("/api/fragments", token).body)
        if (f["id"] == id && f["state"] == "ready") return;
      std::this_thread::sleep_for(25ms);
    }
    FAIL() << "never organised: " << text;
  }

  // Whether the week has its row: the round has been there, written or passed over.
  std::optional<bool> written(const delivery::Moment& m) {
    const std::string user = svc.get("/api/me", token).body["userId"];
    auto conn = store::connect_read_only(svc.database());
    auto s = conn->query("SELECT body IS NOT NULL FROM org_digests WHERE user_id = ?1 AND week_start = ?2", user,
                         civil::iso(m.week.monday));
    if (!s.next()) return std::nullopt;
    return s.integer(0) != 0;
  }

  std::optional<bool> wait_for_round(const delivery::Moment& m) {
    for (int i = 0; i < 400; ++i) {
      if (auto w = written(m)) return w;
      std::this_thread::sleep_for(25ms);
    }
    ADD_FAILURE() << "the delivery round never reached " << civil::iso(m.week.monday);
    return std::nullopt;
  }
};

TEST_F(Delivery, WrittenAtTheChosenMomentOnTheUsersClockAndNotBefore) {
  struct Case {
    const char* time;
    int offset;
  };
  int n = 0;
  for (const Case& c : {Case{"周日 20:00", 0}, Case{"周一 08:00", 480}, Case{"周一 08:00", -300}}) {
    SCOPED_TRACE(std::string(c.time) + " at " + std::to_string(c.offset));
    token = svc.sign_in("digest" + std::to_string(++n) + "@example.com");
    ASSERT_EQ(svc.post("/api/me/settings", {{"deliveryTime", c.time}, {"utcOffset", c.offset}}, token).status, 200);
    auto m = next_moment();
    capture_into(m, "和客户开会很顺利，心情很好");
    svc.advance_clock(m.at_ms - service_now() - civil::kMinute);
    EXPECT_EQ(written(m), std::nullopt);
    EXPECT_TRUE(svc.get("/api/digests", token).body.empty());

    svc.advance_clock(civil::kMinute);
    EXPECT_EQ(wait_for_round(m), true);
    json d = svc.get("/api/digests", token).body.at(0);
    EXPECT_EQ(d["periodStart"], civil::iso(m.week.monday));
    EXPECT_EQ(d["periodEnd"], civil::iso(civil::add_days(m.week.monday, 6)));
    EXPECT_EQ(d["statsSummary"]["total"], 1);
    EXPECT_EQ(d["subscribed"], true);
  }
}

TEST_F(Delivery, SwitchedOffAtItsMomentTheWeekIsPassedOverForGood) {
  auto m = next_moment();
  capture_into(m, "晚上跑步，很放松");
  ASSERT_EQ(svc.post("/api/digests/subscription", {{"enabled", false}}, token).status, 200);
  svc.advance_clock(m.at_ms - service_now());
  EXPECT_EQ(wait_for_round(m), false);
  EXPECT_TRUE(svc.get("/api/digests", token).body.empty());

  // Switched on later, that week stays passed over; the next one comes.
  ASSERT_EQ(svc.post("/api/me/settings", {{"weeklyDigest", true}}, token).status, 200);
  EXPECT_TRUE(svc.get("/api/digests", token).body.empty());
  auto after = next_moment();
  capture_into(after, "周末在家整理书架");
  svc.advance_clock(after.at_ms - service_now());
  EXPECT_EQ(wait_for_round(after), true);
  json list = svc.get("/api/digests", token).body;
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["periodStart"], civil::iso(after.week.monday));

  // Stopped again, the digest already written stays, marked as no longer sent.
  ASSERT_EQ(svc.post("/api/digests/subscription", {{"enabled", false}}, token).status, 200);
  list = svc.get("/api/digests", token).body;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["subscribed"], false);
}

TEST_F(Delivery, TheUnsubscribeAndTheSettingAreOneValueAndTravelWithSync) {
  const int64_t rev = svc.get("/api/sync?since=0", token).body["rev"];
  EXPECT_EQ(svc.get("/api/me/settings", token).body["weeklyDigest"], true);
  ASSERT_EQ(svc.post("/api/digests/subscription", {{"enabled", false}}, token).status, 200);
  EXPECT_EQ(svc.get("/api/me/settings", token).body["weeklyDigest"], false);
  json delta = svc.get("/api/sync?since=" + std::to_string(rev), token).body;
  ASSERT_TRUE(delta["colls"].contains("settings")) << delta;
  EXPECT_EQ(delta["colls"]["settings"]["weeklyDigest"], false);

  ASSERT_EQ(svc.post("/api/me/settings", {{"weeklyDigest", true}}, token).status, 200);
  EXPECT_EQ(svc.get("/api/digests/subscription", token).body["enabled"], true);
  EXPECT_EQ(svc.post("/api/digests/subscription", {{"enabled", "no"}}, token).status, 400);
  EXPECT_EQ(svc.get("/api/digests/subscription", token).body["enabled"], true);
}

}  // namespace
}  // namespace qlet::test
