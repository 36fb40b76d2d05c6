// Calendar arithmetic and the service's one reader of ISO times.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "service/civil.h"

namespace qlet::civil {
namespace {

TEST(Civil, DatesAndWeekdays) {
  EXPECT_EQ(weekday(Date{2026, 12, 20}), 7);
  EXPECT_EQ(weekday(Date{2026, 12, 21}), 1);
  EXPECT_EQ(iso(add_days(Date{2028, 2, 28}, 1)), "2028-02-29");
  EXPECT_EQ(iso(add_days(Date{2026, 12, 31}, 1)), "2027-01-01");
  EXPECT_EQ(epoch_seconds("1970-01-02T00:00:00+01:00").value(), 86400 - 3600);
  EXPECT_FALSE(epoch_seconds("2026-13-01T00:00:00Z"));
  EXPECT_EQ(iso_utc(86400123), "1970-01-02T00:00:00.123Z");
  EXPECT_EQ(iso_utc(-1), "1969-12-31T23:59:59.999Z");
}

// Captures and the organiser once read times with two parsers that
// disagreed on these; both now take the same view.
TEST(Civil, OneReadingOfIsoTimes) {
  struct Case {
    const char* text;
    std::optional<std::string> instant;  // parse_iso, as UTC; nothing when refused
    bool readable;                       // epoch_seconds and local_moment take it
  };
  const Case cases[] = {
      {"2026-12-20T10:00:00+08:00", "2026-12-20T02:00:00.000Z", true},
      {"2026-12-20T10:00-05:30", "2026-12-20T15:30:00.000Z", true},
      {"2026-12-20T10:00:00.1234567Z", "2026-12-20T10:00:00.123Z", true},
      {"2026-12-20T23:59:60Z", "2026-12-21T00:00:00.000Z", true},  // a leap second
      {"2026-12-20T10:00:00", std::nullopt, true},                 // no offset: the organiser's own reading
      {"2026-02-31T10:00:00Z", std::nullopt, false},               // no such day (was taken as 3 March)
      {"2026-02-29T10:00:00Z", std::nullopt, false},
      {"2026-+1-20T10:00Z", std::nullopt, false},  // a sign is not a digit
      {"2026-12-20 10:00:00Z", std::nullopt, false},
      {"2026-12-20T10:00:00.Z", std::nullopt, false},
      {"2026-12-20T10:00:00+08:00 later", std::nullopt, false},
      {"2026-12-20T24:00:00Z", std::nullopt, false},
      {"2026-12-20T10:60:00Z", std::nullopt, false},
      {"2026-12-20T10:00:61Z", std::nullopt, false},
      {"2026-12-20T10:00:00+24:00", std::nullopt, false},
      {"2026-12-20T10:00:00+08:60", std::nullopt, false},
      {"2026-12-20", std::nullopt, false},
      {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto ms = parse_iso(c.text);
    EXPECT_EQ(ms ? std::optional(iso_utc(*ms)) : std::nullopt, c.instant);
    EXPECT_EQ(epoch_seconds(c.text).has_value(), c.readable);
    EXPECT_EQ(local_moment(c.text, 480).has_value(), c.readable);
  }
  EXPECT_TRUE(parse_date("2028-02-29"));
  EXPECT_FALSE(parse_date("2026-02-29"));
}

TEST(Civil, TheWallClockOfAMoment) {
  struct Case {
    const char* text;
    std::string date;
    int hour, offset;
  };
  const Case cases[] = {
      {"2026-12-20T17:30:00Z", "2026-12-21", 1, 480},        // UTC is shown at the fallback offset
      {"2026-12-20T17:30:00", "2026-12-20", 17, 480},        // a time without offset is already local
      {"2026-12-20T17:30:00-05:00", "2026-12-20", 17, -300},  // its own offset wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto m = local_moment(c.text, 480);
    ASSERT_TRUE(m);
    EXPECT_EQ(iso(m->date), c.date);
    EXPECT_EQ(m->hour, c.hour);
    EXPECT_EQ(m->minute, 30);
    EXPECT_EQ(m->offset_minutes, c.offset);
  }
}

}  // namespace
}  // namespace qlet::civil
