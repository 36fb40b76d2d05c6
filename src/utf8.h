// UTF-8 for the host: checking, repairing and writing it, and UTF-16 turned
// into it. Well-formed means no overlong forms, no surrogates and nothing
// past U+10FFFF.
#pragma once

#include <string>
#include <string_view>

namespace qlet {

bool is_utf8(std::string_view text);

// `bytes` with every ill-formed sequence replaced by U+FFFD, once per broken
// sequence up to the byte that broke it (as browsers decode).
std::string repair_utf8(std::string_view bytes);

// Appends code point `c` (at most U+10FFFF, not a surrogate).
void append_utf8(std::string& out, char32_t c);

// UTF-16 code units in `bytes` as UTF-8: a lone surrogate becomes U+FFFD and
// an odd last byte is dropped.
std::string utf16_to_utf8(std::string_view bytes, bool little_endian);

}  // namespace qlet
