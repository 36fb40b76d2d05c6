// The host's one UTF-8 helper at the edges of the encoding.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qlet {
namespace {

#define R "\xEF\xBF\xBD"  // U+FFFD

struct RepairCase {
  std::string bytes;
  std::string repaired;  // equal to bytes exactly when they are well-formed
};

TEST(Utf8, AcceptsWellFormedTextOnlyAndRepairsEachBrokenSequenceOnce) {
  const RepairCase cases[] = {
      {"", ""},
      {"Cmd+Shift+Space", "Cmd+Shift+Space"},
      {"中文", "中文"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      // The first and last code point of each length, and around the surrogates.
      {"\x7F", "\x7F"},
      {"\xC2\x80", "\xC2\x80"},
      {"\xDF\xBF", "\xDF\xBF"},
      {"\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"\xEE\x80\x80", "\xEE\x80\x80"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // Bytes that never start a character.
      {"\xFF", R},
      {"\x80", R},
      {"a\xF5\x80" "b", "a" R R "b"},
      // Overlong forms, surrogates, past U+10FFFF: no prefix is valid.
      {"\xC0\xAF", R R},
      {"\xE0\x80\x80", R R R},
      {"\xF0\x80\x80\x80", R R R R},
      {"\xED\xA0\x80", R R R},
      {"\xF4\x90\x80\x80", R R R R},
      // Cut short: one replacement for the start that was there.
      {"\xC3", R},
      {"\xE4\xB8", R},
      {"\xE4\xB8" "x", R "x"},
      {"a\xF0\x9F\x98", "a" R},
      {"\xE4\xB8\xE4\xB8\xAD", R "中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(is_utf8(c.bytes), c.repaired == c.bytes);
    EXPECT_EQ(repair_utf8(c.bytes), c.repaired);
    EXPECT_TRUE(is_utf8(repair_utf8(c.bytes)));
  }
}

struct CodePointCase {
  char32_t code;
  std::string bytes;
};

TEST(Utf8, WritesEachCodePointInTheShortestForm) {
  const CodePointCase cases[] = {
      {0, std::string(1, '\0')}, {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},       {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    append_utf8(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.code);
  }
}

struct Utf16Case {
  const char* name;
  std::string bytes;
  bool little_endian;
  std::string text;
};

TEST(Utf8, FromUtf16PairsSurrogatesAndReplacesLoneOnes) {
  const Utf16Case cases[] = {
      {"empty", "", true, ""},
      {"little-endian", std::string("A\0\x2D\x4E", 4), true, "A中"},
      {"big-endian", std::string("\0A\x4E\x2D", 4), false, "A中"},
      {"pair", std::string("\x3D\xD8\x00\xDE", 4), true, "\xF0\x9F\x98\x80"},
      {"lone high at the end", "\x3D\xD8", true, R},
      {"lone high before a letter", std::string("\x3D\xD8" "A\0", 4), true, R "A"},
      {"lone low", std::string("\x00\xDE", 2), true, R},
      {"low before high", std::string("\x00\xDE\x3D\xD8", 4), true, R R},
      {"odd last byte", std::string("A\0B", 3), true, "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.bytes, c.little_endian), c.text) << c.name;
}

#undef R

}  // namespace
}  // namespace qlet
