// The weekly digest with its mood coordinate, the opt-in insights that
// compare the user with their own past, and the processing usage ledger.
#pragma once

#include <cstdint>
#include <string>

#include "service/organise/records.h"

namespace qlet::organise::digest {

// This week's digest first, then last week's; empty before the first capture.
json digests(store::Conn& c, const std::string& user, int64_t now_ms);

bool insights_enabled(store::Conn& c, const std::string& user);
void set_insights(store::Conn& c, const std::string& user, bool enabled);
// {enabled, items}; items stay empty while insights are off.
json insights(store::Conn& c, const std::string& user, int64_t now_ms);

// Counts one processing task ("整理", "深读") in this month's ledger.
void charge(store::Conn& c, const std::string& user, const std::string& task, int64_t now_ms);
json usage(store::Conn& c, const std::string& user, int64_t now_ms);

}  // namespace qlet::organise::digest
