#include "service/organise/delivery.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "service/clock.h"
#include "service/organise/digest.h"
#include "service/organise/worker.h"

namespace qlet::organise::delivery {

namespace {

// Alone, an instance also looks once a minute, so a delivery time changed to
// a moment before its next wake is met within that minute; sharing the
// database, other instances may have written in between, which is harmless.
constexpr int64_t kPollMs = 60'000;
constexpr int64_t kRetryMs = 5'000;
constexpr auto kBackground = store::Database::Priority::background;

int64_t at_ms(civil::Date d, const Schedule& s, int offset) {
  return start_ms(d, offset) + (s.hour * 60 + s.minute) * civil::kMinute;
}

// The week a moment on `d` brings: the week ending that Sunday, else the one
// that ended the Sunday before.
Week week_of(civil::Date d) {
  civil::Date monday = civil::add_days(d, 1 - civil::weekday(d));
  return {civil::weekday(d) == 7 ? monday : civil::add_days(monday, -7)};
}

}  // namespace

std::optional<Schedule> parse_schedule(const std::string& text) {
  static const char* const kDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  for (int i = 0; i < 7; ++i) {
    const std::string day = kDays[i];
    int h = 0, m = 0;
    char tail = 0;
    if (text.rfind(day + " ", 0) != 0) continue;
    if (std::sscanf(text.c_str() + day.size() + 1, "%2d:%2d%c", &h, &m, &tail) != 2) return std::nullopt;
    if (text.size() != day.size() + 6 || h > 23 || m > 59 || h < 0 || m < 0) return std::nullopt;
    return Schedule{i + 1, h, m};
  }
  return std::nullopt;
}

int64_t start_ms(civil::Date d, int utc_offset_minutes) {
  return civil::days_from_civil(d) * civil::kDay - utc_offset_minutes * civil::kMinute;
}

Moment latest(const Schedule& s, int offset, int64_t now_ms) {
  const int64_t local = now_ms + offset * civil::kMinute;
  const long long days = local >= 0 ? local / civil::kDay : (local - civil::kDay + 1) / civil::kDay;
  const civil::Date today = civil::civil_from_days(days);
  civil::Date d = civil::add_days(today, s.weekday - civil::weekday(today));
  if (at_ms(d, s, offset) > now_ms) d = civil::add_days(d, -7);
  return {at_ms(d, s, offset), week_of(d)};
}

// Moments come exactly a week apart: the offset is fixed.
Moment next(const Schedule& s, int offset, int64_t now_ms) { return latest(s, offset, now_ms + 7 * civil::kDay); }

struct Deliverer::State {
  service::Services& services;
  std::mutex mu;
  int64_t next_round = INT64_MAX;
  Worker worker;  // last: its thread stops before the rest goes

  explicit State(service::Services& s) : services(s) {}

  void wake(int64_t at) {
    {
      std::lock_guard lock(mu);
      if (at >= next_round) return;
      next_round = at;
    }
    worker.schedule(at, [this] { round(); });
  }

  void round() {
    {
      std::lock_guard lock(mu);
      next_round = INT64_MAX;
    }
    store::Database& db = services.db;
    try {
      const int64_t now = service::now_ms();
      auto users = db.read([](store::Conn& c) {
        std::vector<std::string> out;
        auto s = c.query("SELECT id FROM users WHERE deleted_ms IS NULL ORDER BY id");
        while (s.next()) out.push_back(s.text(0));
        return out;
      });
      int64_t wake_at = now + kPollMs;
      for (const auto& user : users) {
        if (db.read([&](store::Conn& c) { return digest::due(c, user, now); }))
          db.write([&](store::Conn& c) { digest::deliver(c, user, now); }, kBackground);
        wake_at = std::min(wake_at, db.read([&](store::Conn& c) { return digest::next_delivery(c, user, now); }));
      }
      wake(wake_at);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[digest] delivery round failed: %s\n", e.what());
      wake(service::now_ms() + kRetryMs);
    }
  }
};

Deliverer::Deliverer(service::Services& services) : state_(std::make_unique<State>(services)) {
  state_->wake(service::now_ms());
}

Deliverer::~Deliverer() { stop(); }

void Deliverer::stop() {
  if (state_) state_->worker.stop();
}

}  // namespace qlet::organise::delivery
