// UTF-8 helpers shared by the analysis rules: code-point views, character
// classes and trimming. Offsets are in code points unless a name says bytes.
#pragma once

#include <string>
#include <string_view>

namespace qlet::organise::text {

std::u32string decode(std::string_view utf8);  // invalid bytes become U+FFFD
std::string encode(std::u32string_view cps);
std::string encode(char32_t cp);

bool is_cjk(char32_t c);           // Han ideographs
bool is_space(char32_t c);         // ASCII and Unicode spaces, including U+3000
bool is_punct(char32_t c);         // ASCII and CJK punctuation
bool is_sentence_end(char32_t c);  // 。！？!? ; ； and line feeds
bool is_latin_letter(char32_t c);
bool is_digit(char32_t c);

std::u32string trim(std::u32string_view s);
std::string trim(std::string_view s);
std::string lower(std::string_view ascii);  // ASCII letters only

size_t length(std::string_view utf8);  // in code points
// At most `max` code points of `s`; appends "…" when anything was cut.
std::string clip(std::string_view s, size_t max, bool ellipsis = true);

}  // namespace qlet::organise::text
