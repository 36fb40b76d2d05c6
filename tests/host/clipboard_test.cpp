// The read_clipboard_html command: decoding the HTML flavour, the result and
// the log line.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "clipboard.h"

namespace qlet {
namespace {

std::string utf16le(std::u16string_view text, bool mark) {
  std::string out = mark ? "\xFF\xFE" : "";
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

std::string utf16be(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  }
  return out;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::optional<std::string> html;
};

TEST(DecodeHtmlFlavour, TurnsEveryOfferedEncodingIntoUtf8) {
  const DecodeCase cases[] = {
      {"UTF-8 as it is", "<b>记下</b>", "<b>记下</b>"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF<i>x</i>", "<i>x</i>"},
      {"UTF-16LE with a mark (Firefox)", utf16le(u"<meta charset=\"utf-8\"><b>中文</b>", true),
       "<meta charset=\"utf-8\"><b>中文</b>"},
      {"UTF-16LE without a mark", utf16le(u"<p>hi 你</p>", false), "<p>hi 你</p>"},
      {"UTF-16BE with a mark", utf16be(u"<p>é</p>"), "<p>é</p>"},
      {"surrogate pair", utf16le(u"<p>\U0001F600</p>", true), "<p>\U0001F600</p>"},
      {"lone surrogate becomes U+FFFD", utf16le(std::u16string(u"<p>") + char16_t(0xD800) + u"</p>", true),
       "<p>\uFFFD</p>"},
      {"odd trailing byte dropped", utf16le(u"<a>", true) + "x", "<a>"},
      {"trailing NUL terminator dropped", std::string("<b>x</b>\0", 9), "<b>x</b>"},
      {"UTF-16 NUL terminator dropped", utf16le(std::u16string(u"<b>") + char16_t(0), true), "<b>"},
      {"empty", "", std::nullopt},
      {"only a mark", "\xFF\xFE", std::nullopt},
      {"only NULs", std::string("\0\0", 2), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_html_flavour(c.bytes), c.html) << c.name;
}

class ClipboardCommand : public testing::HostTest {
 protected:
  platform::Result<ClipboardHtml> read(std::optional<std::string> html, std::optional<std::string> text) {
    shell().clipboard_impl.contents = {.text = std::move(text), .html = std::move(html)};
    clear_log();
    return read_clipboard_html(app());
  }
};

struct ReadCase {
  const char* name;
  std::optional<std::string> html_flavour;
  std::optional<std::string> text_flavour;
  std::optional<std::string> html;
  std::string text;
  const char* log_line;
};

TEST_F(ClipboardCommand, AnswersBothFlavoursAndLogsTheirSizes) {
  const ReadCase cases[] = {
      {"copied from a web page", "<b>a</b>", "a", "<b>a</b>", "a", "[clipboard] read: html=8B text=1B"},
      {"plain text only", std::nullopt, "just text", std::nullopt, "just text", "[clipboard] read: html=0B text=9B"},
      {"empty clipboard", std::nullopt, std::nullopt, std::nullopt, "", "[clipboard] read: html=0B text=0B"},
      {"empty HTML flavour is null", "", "x", std::nullopt, "x", "[clipboard] read: html=0B text=1B"},
      {"Chinese counts bytes", "<p>速记窗口</p>", "速记窗口", "<p>速记窗口</p>", "速记窗口",
       "[clipboard] read: html=19B text=12B"},
      {"UTF-16 counted after decoding", utf16le(u"<b>中</b>", true), "中", "<b>中</b>", "中",
       "[clipboard] read: html=10B text=3B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = read(c.html_flavour, c.text_flavour);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.value->html, c.html);
    EXPECT_EQ(result.value->text, c.text);
    EXPECT_EQ(log(), std::vector<std::string>{c.log_line});
  }
}

// An owner that stops answering (xclip -loops 1 while it quits, a hung
// program) costs the paste at most the read's limit per flavour: the html is
// given up with a log line that carries no content, the text is not.
TEST_F(ClipboardCommand, AnOwnerThatStopsAnsweringCostsOnlyWhatDidNotCome) {
  struct Case {
    const char* name;
    int answers;
    bool ok;
    std::optional<std::string> html;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"answers both", 2, true, "<b>秘密</b>", {"[clipboard] read: html=13B text=6B"}},
      {"answers the text only",
       1,
       true,
       std::nullopt,
       {"[clipboard] the owner did not answer for html within 1000 ms: the text alone is pasted",
        "[clipboard] read: html=0B text=6B"}},
      {"answers nothing", 0, false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& clipboard = shell().clipboard_impl;
    clipboard.contents = {.text = "秘密", .html = "<b>秘密</b>"};
    clipboard.answers_left = c.answers;
    clipboard.unanswered = 0;
    clear_log();
    auto result = read_clipboard_html(app());
    EXPECT_EQ(clipboard.read_limit, kClipboardAnswerLimit);
    EXPECT_EQ(log(), c.log);
    EXPECT_LE(clipboard.unanswered, 1) << "nothing more is asked of an owner that stopped answering";
    if (!c.ok) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error, "clipboard: the owner did not answer for the text in time");
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.value->text, "秘密");
    EXPECT_EQ(result.value->html, c.html);
  }
}

TEST_F(ClipboardCommand, UnreachableClipboardFailsWithItsReason) {
  shell().clipboard_impl.fail_with = "no display";
  clear_log();
  auto result = read_clipboard_html(app());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error, "clipboard: no display");
  EXPECT_TRUE(log().empty());
}

TEST(ClipboardJson, HtmlFirstNullWhenAbsentAndNeverInvalidUtf8) {
  EXPECT_EQ(clipboard_json({.html = "<b>x</b>", .text = "x"}), R"({"html":"<b>x</b>","text":"x"})");
  EXPECT_EQ(clipboard_json({.html = std::nullopt, .text = ""}), R"({"html":null,"text":""})");
  auto parsed = nlohmann::json::parse(clipboard_json({.html = "a\xFF", .text = "\xC3"}));
  EXPECT_EQ(parsed["html"], "a\uFFFD");
  EXPECT_EQ(parsed["text"], "\uFFFD");
}

}  // namespace
}  // namespace qlet
