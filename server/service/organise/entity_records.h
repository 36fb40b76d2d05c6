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

// The user's verdict on a pending merge candidate of an entity, named as the
// list shows it: merge it into the entity (its mentions, and every later one,
// count for the entity), or keep the two apart. Either way the question is
// never asked again. Throws 404 for an unknown entity or candidate.
void merge_candidate(store::Conn& c, const service::Fragments& f, const std::string& user,
                     const std::string& entity_id, const std::string& candidate);
void keep_apart(store::Conn& c, const std::string& user, const std::string& entity_id, const std::string& candidate);

// "这不是一个实体": forgets the name in every fragment and never extracts it again.
void reject(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& name);

}  // namespace qlet::organise::entity_records
