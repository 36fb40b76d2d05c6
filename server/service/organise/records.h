// What the organising engine reads of the stored fragments, and the helpers
// its stores share.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "service/civil.h"
#include "service/fragments.h"
#include "store/db.h"

namespace qlet::organise {

using nlohmann::json;

// The users' wall clock for dates ("明天", weeks, topics): China Standard Time.
// The weekly digest follows each user's own zone (the "utcOffset" setting).
inline constexpr int kUtcOffsetMinutes = civil::kDefaultUtcOffsetMinutes;

// An organised fragment as the engine's own index holds it: what the derived
// collections need, without parsing the fragment's stored JSON.
struct FragRow {
  std::string id;
  std::string content;
  std::string captured_at;
  int64_t captured_ms = 0;
  std::string category_;
  std::string title_;
  std::vector<std::string> tags;
  double mood_v = 0.5, mood_a = 0.5;
  int mood_hits = 0;

  const std::string& category() const { return category_; }
  const std::string& title() const { return title_; }
};

// How much of each fragment to load: everything, or only what the engine's
// index holds (no content, no tags), which spares a read of every fragment.
enum class Detail { full, indexed };

// A user's organised fragments captured in [from_ms, to_ms), oldest capture first.
std::vector<FragRow> load_fragments(store::Conn& c, const std::string& user, int64_t from_ms = INT64_MIN,
                                    int64_t to_ms = INT64_MAX, Detail detail = Detail::full);
std::optional<FragRow> load_fragment(store::Conn& c, const std::string& user, const std::string& id);

// Stores derived fields through the core's fragment store and keeps the
// engine's index of category, title, tags and mood in step with them.
bool store_derived(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                   const json& fields, const std::string& state = {});

// Marks the collections built from fragments as changed for delta sync.
void touch_derived(store::Conn& c, const std::string& user);

// Local calendar date (YYYY-MM-DD) of a moment in ms since the epoch.
std::string local_date(int64_t ms);
// The client's week key: year, "-W", two-digit week number, weeks from 1 January.
std::string week_key(int64_t ms);

}  // namespace qlet::organise
