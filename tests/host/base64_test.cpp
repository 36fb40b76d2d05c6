#include "base64.h"

#include <gtest/gtest.h>

namespace qlet {
namespace {

struct Base64Case {
  std::string bytes;
  std::string text;
};

TEST(Base64, PadsEveryLengthAndKeepsEveryByte) {
  const Base64Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\0\0", 3), "AAAA"},
      {"\xFF\xFF\xFF", "////"},
      {"\xFB\xEF", "++8="},
      {"红", "57qi"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.text) << c.text;
}

}  // namespace
}  // namespace qlet
