// The weekly digest with its mood coordinate, the opt-in insights that
// compare the user with their own past, and the processing usage ledger.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::digest {

// The two latest digests written, newest first; empty until the first one is
// delivered. Digests already written stay when the user stops the delivery.
json digests(store::Conn& c, const std::string& user, int64_t now_ms);

// Delivery (see delivery.h): whether the user's latest delivery moment has
// come and its week is not yet written or passed over; writing it (or, with
// the weekly digest switched off at that moment, passing it over for good);
// and the moment after `now_ms` when the next one falls due.
bool due(store::Conn& c, const std::string& user, int64_t now_ms);
void deliver(store::Conn& c, const std::string& user, int64_t now_ms);
int64_t next_delivery(store::Conn& c, const std::string& user, int64_t now_ms);

// Keeps the user's answer to one entry of a current digest; the answer must be
// one of the entry's options.
void respond(store::Conn& c, const std::string& user, const std::string& digest_id, const std::string& entry_id,
             const std::string& response, int64_t now_ms);

// The account setting "weeklyDigest", which the settings screen shows too.
bool subscribed(store::Conn& c, const std::string& user);
void set_subscribed(store::Conn& c, const std::string& user, bool on);

bool insights_enabled(store::Conn& c, const std::string& user);
void set_insights(store::Conn& c, const std::string& user, bool enabled);
// {enabled, items}; items stay empty while insights are off.
json insights(store::Conn& c, const std::string& user, int64_t now_ms);

// Counts `times` processing tasks ("整理", "深读") in this month's ledger.
void charge(store::Conn& c, const std::string& user, const std::string& task, int64_t now_ms, int64_t times = 1);
json usage(store::Conn& c, const std::string& user, int64_t now_ms);

}  // namespace qlet::organise::digest
