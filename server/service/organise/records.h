// What the organising engine reads of the stored fragments, and the helpers
// its stores share.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::organise {

using nlohmann::json;

// The users' wall clock for dates ("明天", weeks, digests): China Standard Time.
inline constexpr int kUtcOffsetMinutes = 480;

struct FragRow {
  std::string id;
  std::string content;
  std::string capturedAt;
  int64_t capturedMs = 0;
  std::string state;
  json derived;  // an object

  std::string category() const { return derived.value("category", std::string()); }
  std::string title() const { return derived.value("title", std::string()); }
};

// A user's fragments captured in [fromMs, toMs), oldest capture first.
std::vector<FragRow> loadFragments(store::Conn& c, const std::string& user, int64_t fromMs = INT64_MIN,
                                   int64_t toMs = INT64_MAX);
std::optional<FragRow> loadFragment(store::Conn& c, const std::string& user, const std::string& id);

// Marks the collections built from fragments as changed for delta sync.
void touchDerived(store::Conn& c, const std::string& user);

// Local calendar date (YYYY-MM-DD) of a moment in ms since the epoch.
std::string localDate(int64_t ms);
// The client's week key: year, "-W", two-digit week number, weeks from 1 January.
std::string weekKey(int64_t ms);

}  // namespace qlet::organise
