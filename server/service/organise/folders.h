// The fixed drawers: four first-level folders with compartments that hold
// the built-in categories' topics, ordered by how often the user opens them.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::folders {

// Compartment id for a rule category; empty for categories the user made up
// (those topics wait in the client's "待归" box).
std::string compartmentFor(const std::string& ruleKey);

json list(store::Conn& c, const std::string& user, const json& topics, int64_t nowMs);

// The first moment after `nowMs` at which a fading usage score shows another
// (rounded) value, so a list built now would read differently.
int64_t scoresChangeAt(store::Conn& c, const std::string& user, int64_t nowMs);

// kind "view" or "open"; throws 404 for an unknown folder, 400 for a bad kind.
void recordUse(store::Conn& c, const std::string& user, const std::string& folderId, const std::string& kind,
               int64_t nowMs);

}  // namespace qlet::organise::folders
