// The weekly digest with its mood coordinate, the opt-in insights that
// compare the user with their own past, and the processing usage ledger.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::digest {

// This week's digest first, then last week's; empty before the first capture.
// Once the user stops the weekly digest, weeks that begin later get none.
json digests(store::Conn& c, const std::string& user, int64_t now_ms);

// Keeps the user's answer to one entry of a current digest; the answer must be
// one of the entry's options.
void respond(store::Conn& c, const std::string& user, const std::string& digest_id, const std::string& entry_id,
             const std::string& response, int64_t now_ms);

bool subscribed(store::Conn& c, const std::string& user);
void set_subscribed(store::Conn& c, const std::string& user, bool on, int64_t now_ms);

bool insights_enabled(store::Conn& c, const std::string& user);
void set_insights(store::Conn& c, const std::string& user, bool enabled);
// {enabled, items}; items stay empty while insights are off.
json insights(store::Conn& c, const std::string& user, int64_t now_ms);

// Counts `times` processing tasks ("整理", "深读") in this month's ledger.
void charge(store::Conn& c, const std::string& user, const std::string& task, int64_t now_ms, int64_t times = 1);
json usage(store::Conn& c, const std::string& user, int64_t now_ms);

}  // namespace qlet::organise::digest
