// Comb piles: passages of one fragment (or free piles) with a status and
// short thoughts, stored with the fragment.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::comb {

json items(store::Conn& c, const std::string& user, const std::string& fragment_id);
json create(store::Conn& c, const std::string& user, const std::string& fragment_id, const json& body, int64_t now_ms);
// One change: {status}, {spawned: true} or {title}.
void update(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
            const json& body);
void remove(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id);
json add_thought(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
                 const json& body);
void remove_thought(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& item_id,
                    const std::string& thought_id);

}  // namespace qlet::organise::comb
