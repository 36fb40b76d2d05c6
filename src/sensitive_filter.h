// The local sensitive filter every copied text passes before the clipboard
// capture sees it: a text that looks like a password, a one-time code, a
// bank card number, a resident ID number or an access key or token is
// dropped whole, on the spot.
#pragma once

#include <string_view>

namespace qlet {

bool looks_sensitive(std::string_view text);

// The Luhn check of a string of digits (bank card numbers).
bool luhn_valid(std::string_view digits);

// The check character of an 18-character Chinese resident ID number
// (17 digits, then a digit or X), its birth date plausible.
bool resident_id_valid(std::string_view id);

}  // namespace qlet
