// Wall-clock time as the service stores and sends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qlet::service {

int64_t now_ms();
// UTC, millisecond precision: 2026-12-20T22:54:44.123Z
std::string iso_utc(int64_t ms);
std::string now_iso();
// Accepts ISO 8601 date-times with Z or a ±HH:MM offset (seconds and
// fractions optional); nothing for anything else.
std::optional<int64_t> parse_iso(const std::string& text);

inline constexpr int64_t kMinute = 60'000;
inline constexpr int64_t kDay = 24 * 60 * kMinute;

}  // namespace qlet::service
