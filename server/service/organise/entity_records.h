// Entities across a user's fragments: mentions per fragment, the entity list
// (mentioned 3 times or more on at least 2 days) and each entity's history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service/fragments.h"
#include "service/organise/engine.h"
#include "service/organise/records.h"

namespace qlet::organise::entity_records {

// Replaces a fragment's mentions; names the user rejected are left out.
// Returns the entity ids, for the fragment's `entityRefs`.
json save_mentions(store::Conn& c, const std::string& user, const std::string& fragment_id,
                   const std::string& captured_at, const std::vector<EntityMention>& mentions);

json list(store::Conn& c, const std::string& user);
std::optional<json> history(store::Conn& c, const std::string& user, const std::string& entity_id, int64_t now_ms);

// "这不是一个实体": forgets the name in every fragment and never extracts it again.
void reject(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& name);

}  // namespace qlet::organise::entity_records
