// Sign-in identities: a mainland phone number (11 digits) or an e-mail address.
#pragma once

#include <string>

namespace qlet::service {

struct Ident {
  std::string kind;   // "phone" or "email"
  std::string value;  // 11 digits, or the address in lower case
};

// Checks and normalises what the client sent; throws a 400 with the text the
// user sees. A phone may carry a "+86" prefix, blanks and hyphens.
Ident parse_ident(const std::string& kind, const std::string& target);
// The display form: 138****8000, a***@example.com
std::string masked(const Ident& ident);

}  // namespace qlet::service
