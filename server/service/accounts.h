// Accounts: code and password sign-in, sign-out, the account record,
// identities, password, devices and deletion (undone by signing in again
// within 7 days).
#pragma once

#include "http/router.h"
#include "service/captcha.h"
#include "service/codes.h"
#include "service/module.h"

namespace qlet::service {

class MediaStore;

inline constexpr int64_t kDeletionGraceMs = 7LL * 24 * 60 * 60'000;
inline constexpr size_t kMinPasswordChars = 8;
inline constexpr size_t kMaxPasswordBytes = 256;

void add_auth_routes(http::Router& router, Services& services, Codes& codes, Captcha& captcha);
void add_me_routes(http::Router& router, Services& services, Codes& codes);

// Removes accounts whose deletion grace period has ended, with all their data.
void purge_deleted_accounts(store::Database& db, const MediaStore& media);

}  // namespace qlet::service
