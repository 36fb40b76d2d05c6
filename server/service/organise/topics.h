// Topics: one per category, born with their first fragment, renamed, merged
// and split by the user, with a history of events that can be undone, and a
// weekly brief citing its fragments.
#pragma once

#include <cstdint>
#include <string>

#include "service/fragments.h"
#include "service/organise/records.h"

namespace qlet::organise::topics {

// The name fragments of a rule category should carry: the topic's current
// name after renames, or its merge target's.
std::string resolve(store::Conn& c, const std::string& user, const std::string& category);

// Brings the topic records in line with the fragments' categories: births,
// deaths, peaks. Call in the transaction of every change to categories.
void reconcile(store::Conn& c, const std::string& user, int64_t now_ms);

json list(store::Conn& c, const std::string& user, int64_t now_ms);
// Just what the folders need of each live topic: name, mountedFolderId, memberCount.
json mounted(store::Conn& c, const std::string& user);

void rename(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
            const std::string& name, int64_t now_ms);
void merge(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
           const std::string& into_id, int64_t now_ms);
void undo(store::Conn& c, const service::Fragments& f, const std::string& user, const std::string& id,
          int64_t event_index, int64_t now_ms);
// {brief, pending}; brief is null while the week holds fewer than three fragments.
json brief(store::Conn& c, const std::string& user, const std::string& id, const std::string& week);

}  // namespace qlet::organise::topics
