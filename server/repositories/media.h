// Uploaded images: who owns each, its type and size. The files themselves
// are the media store's (service/media.h); these calls return the ids whose
// files are to go once their rows are gone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/db.h"

namespace qlet::repo::media {

void insert(store::Conn& c, const std::string& id, const std::string& user_id, const std::string& content_type,
            int64_t size, const std::string& created_at);
bool owned(store::Conn& c, const std::string& id, const std::string& user_id);
// Nothing when the picture is unknown or its account is deleted.
std::optional<std::string> content_type(store::Conn& c, const std::string& id);

// Removes those of `ids` that no fragment links to any more; returns them.
std::vector<std::string> remove_unlinked(store::Conn& c, const std::vector<std::string>& ids);
// Removes uploads older than `created_before` (ISO time) that no fragment took up; returns them.
std::vector<std::string> remove_unattached(store::Conn& c, const std::string& created_before);
// Media of accounts whose deletion was asked for before `cutoff_ms`.
std::vector<std::string> of_accounts_deleted_before(store::Conn& c, int64_t cutoff_ms);

}  // namespace qlet::repo::media
