// Memos the user hangs on fragments, and the reminders the engine offers for
// them (GET /api/fragments/pending).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/organise/engine.h"
#include "service/organise/records.h"

namespace qlet::organise::memos {

json list(store::Conn& c, const std::string& user);
// Validates the body {fragmentId, at, what}; returns the new Memo.
json create(store::Conn& c, const std::string& user, const json& body, int64_t now_ms);
void remove(store::Conn& c, const std::string& user, const std::string& id);

void save_reminders(store::Conn& c, const std::string& user, const std::string& fragment_id, int64_t captured_ms,
                    const std::vector<Reminder>& reminders);
// Open reminders of recent fragments, due today or later, oldest capture first.
json open_reminders(store::Conn& c, const std::string& user, int64_t now_ms);
// The user's answer to a memo ask: "accepted" or "rejected".
void answer(store::Conn& c, const std::string& user, const std::string& fragment_id, const std::string& answer);

}  // namespace qlet::organise::memos
