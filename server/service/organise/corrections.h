// The user's corrections of what the engine made of a fragment. Each one
// keeps the derived collections consistent and teaches the rules.
#pragma once

#include <cstdint>
#include <string>

#include "service/fragments.h"
#include "service/organise/records.h"

namespace qlet::organise {

// Applies {field, oldValue, newValue} or {field, note}; returns the corrected fragment.
json correct(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
             const json& body, int64_t now_ms);

// "Not the same thing": every member of the fragment's merge group gets a
// group of its own, kept as a correction so organising never overrides it and
// no two of them share a group again. Returns the members' records.
json split_merge_group(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id);

}  // namespace qlet::organise
