// The fixed drawers: four first-level folders with compartments that hold
// the built-in categories' topics, ordered by how often the user opens them.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::folders {

// Compartment id for a rule category; empty for categories the user made up
// (those topics wait in the client's "待归" box).
std::string compartment_for(const std::string& rule_key);

json list(store::Conn& c, const std::string& user, const json& topics, int64_t now_ms);

// The first moment after `now_ms` at which a fading usage score shows another
// (rounded) value, so a list built now would read differently.
int64_t scores_change_at(store::Conn& c, const std::string& user, int64_t now_ms);

// kind "view" or "open"; throws 404 for an unknown folder, 400 for a bad kind.
void record_use(store::Conn& c, const std::string& user, const std::string& folder_id, const std::string& kind,
                int64_t now_ms);

}  // namespace qlet::organise::folders
