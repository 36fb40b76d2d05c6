// Comb piles: passages of one fragment (or free piles) with a status and
// short thoughts, stored with the fragment.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::comb {

json items(store::Conn& c, const std::string& user, const std::string& fragmentId);
json create(store::Conn& c, const std::string& user, const std::string& fragmentId, const json& body, int64_t nowMs);
// One change: {status}, {spawned: true} or {title}.
void update(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
            const json& body);
void remove(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId);
json addThought(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
                const json& body);
void removeThought(store::Conn& c, const std::string& user, const std::string& fragmentId, const std::string& itemId,
                   const std::string& thoughtId);

}  // namespace qlet::organise::comb
