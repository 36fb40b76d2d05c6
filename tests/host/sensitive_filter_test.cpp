// The sensitive filter: what it must catch, and the everyday copies it must
// let through (a filter that drops ordinary notes makes the clipboard useless).
#include "sensitive_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace qlet {
namespace {

struct Case {
  const char* why;
  std::string text;
};

TEST(SensitiveFilter, CatchesSecretsWhereverTheyStandInTheCopy) {
  const Case caught[] = {
      // one-time codes
      {"a bare six-digit code", "482913"},
      {"a code in two groups", "482 913"},
      {"an eight-digit code with spaces around", "  48291375\n"},
      {"an SMS with the code", "【某银行】您的验证码是 4829，5 分钟内有效，请勿泄露。"},
      {"a code after its word", "动态码：938201"},
      {"an English login code", "Your verification code is 771204."},
      {"an OTP announcement", "OTP 5521 for your login"},
      // passwords
      {"a lone mixed word", "Tr0ub4dor&3"},
      {"upper, lower and digits", "HunterTwo2026"},
      {"a password written out", "wifi 密码：qwerty1234"},
      {"password = value", "db password = s3cret-value"},
      {"password is value", "the password is correcthorse"},
      {"a PIN", "PIN: 8812"},
      // bank cards (Luhn)
      {"a card number in one piece", "4111111111111111"},
      {"a card number in groups of four", "卡号 6222 0200 0000 0000 000 请转账"},
      {"a card number with dashes", "5500-0000-0000-0004"},
      {"Amex grouping", "3782 822463 10005"},
      // resident ID numbers
      {"an ID number", "身份证 11010519491231002X"},
      {"an ID number, lower-case x", "11010519491231002x"},
      {"an ID number with a digit check", "440308199901011234 张三"},
      // keys and tokens
      {"a JWT", "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"},
      {"an OpenAI-style key", "export KEY=sk-proj-Ab3dEf6hIj9kLm2nOp5qRs8t"},
      {"a GitHub token", "ghp_16C7e42F292c6912E7710c838347Ae178B4a"},
      {"an AWS access key", "AKIAIOSFODNN7EXAMPLE"},
      {"an AWS secret", "aws_secret = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
      {"a Slack token", "xoxb-123456789012-1234567890123-AbCdEfGhIjKlMnOpQrStUvWx"},
      {"a Google API key", "AIzaSyD-9tSrke72PouQMnMX-a7eZSW0jkFMBWY"},
      {"a long hex secret", "api_secret: 9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
      {"a bearer header", "Authorization: Bearer abcdefghij0123456789KLMN"},
      {"a private key", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----"},
      {"a random base64 secret", "client secret 8Hk2pQz9Lm4Xv7Rt1Ny6Bw3Cs5Dj0Fa2Ge"},
  };
  for (const auto& c : caught) EXPECT_TRUE(looks_sensitive(c.text)) << c.why << ": " << c.text;
}

TEST(SensitiveFilter, LetsEverydayCopiesThrough) {
  const Case kept[] = {
      {"a thought in Chinese", "明天上午把周报发给老王，顺便问问预算的事。"},
      {"a sentence about passwords", "我又忘了密码，得去重置一下"},
      {"password without a value", "Password managers are worth it."},
      {"a word that starts like the keyword", "password issues are common"},
      {"a sentence about codes", "验证码总是收不到怎么办"},
      {"a URL", "https://www.example.com/search?q=quillet&lang=zh-CN&page=2"},
      {"an e-mail address", "Alice.Wang2026@example.com"},
      {"a phone number", "138 0013 8000"},
      {"a date", "2026-12-21"},
      {"a year", "2026"},
      {"a short number", "12345"},
      {"an amount", "¥1,299.00"},
      {"a time and a room", "14:30 在 3 号会议室"},
      {"a code snippet", "for (int i = 0; i < 10; i++) { sum += i; }"},
      {"a path", "/Users/Alice/Documents/Project2026/notes"},
      {"a file name", "Report_2026.pdf"},
      {"a UUID", "123e4567-e89b-12d3-a456-426614174000"},
      {"an order number failing Luhn", "订单号 4111111111111112"},
      {"eighteen digits with a wrong check", "110105194912310021"},
      {"digits too scattered to be a card", "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 2"},
      {"markdown", "## 待办\n- [ ] 买菜\n- [x] 回邮件"},
      {"a plain English word", "Quillet"},
      {"a lower-case hyphenated word", "quick-capture-notes"},
      {"only spaces", "   \n "},
  };
  for (const auto& c : kept) EXPECT_FALSE(looks_sensitive(c.text)) << c.why << ": " << c.text;
}

TEST(SensitiveFilter, LuhnAndResidentIdChecks) {
  EXPECT_TRUE(luhn_valid("4111111111111111"));
  EXPECT_FALSE(luhn_valid("4111111111111112"));
  EXPECT_FALSE(luhn_valid("411111111111"));          // too short for a card
  EXPECT_FALSE(luhn_valid("41111111111111111111"));  // too long
  EXPECT_FALSE(luhn_valid("41111111111111a1"));
  EXPECT_TRUE(resident_id_valid("11010519491231002X"));
  EXPECT_FALSE(resident_id_valid("110105194912310020"));  // wrong check character
  EXPECT_FALSE(resident_id_valid("110105194913310021"));  // no 13th month
  EXPECT_FALSE(resident_id_valid("11010519491231002"));
}

}  // namespace
}  // namespace qlet
