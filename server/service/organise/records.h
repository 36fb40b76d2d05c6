// What the organising engine reads of the stored fragments, and the helpers
// its stores share.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "service/fragments.h"
#include "store/db.h"

namespace qlet::organise {

using nlohmann::json;

// The users' wall clock for dates ("明天", weeks, digests): China Standard Time.
inline constexpr int kUtcOffsetMinutes = 480;

// An organised fragment as the engine's own index holds it: what the derived
// collections need, without parsing the fragment's stored JSON.
struct FragRow {
  std::string id;
  std::string content;
  std::string capturedAt;
  int64_t capturedMs = 0;
  std::string category_;
  std::string title_;
  std::vector<std::string> tags;
  double moodV = 0.5, moodA = 0.5;
  int moodHits = 0;

  const std::string& category() const { return category_; }
  const std::string& title() const { return title_; }
};

// How much of each fragment to load: everything, or only what the engine's
// index holds (no content, no tags), which spares a read of every fragment.
enum class Detail { full, indexed };

// A user's organised fragments captured in [fromMs, toMs), oldest capture first.
std::vector<FragRow> loadFragments(store::Conn& c, const std::string& user, int64_t fromMs = INT64_MIN,
                                   int64_t toMs = INT64_MAX, Detail detail = Detail::full);
std::optional<FragRow> loadFragment(store::Conn& c, const std::string& user, const std::string& id);

// Stores derived fields through the core's fragment store and keeps the
// engine's index of category, title, tags and mood in step with them.
bool storeDerived(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
                  const json& fields, const std::string& state = {});

// Marks the collections built from fragments as changed for delta sync.
void touchDerived(store::Conn& c, const std::string& user);

// Local calendar date (YYYY-MM-DD) of a moment in ms since the epoch.
std::string localDate(int64_t ms);
// The client's week key: year, "-W", two-digit week number, weeks from 1 January.
std::string weekKey(int64_t ms);

}  // namespace qlet::organise
