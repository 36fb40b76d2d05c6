// Capture from the clipboard and the app blocklist on the fake shell: the
// three choices, the sensitive filter's catches leaving no trace, our own
// copies, and a listed program in front keeping every channel off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "capture_settings.h"
#include "clipboard.h"
#include "clipboard_capture.h"

namespace qlet {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int32_t kEditor = 17;
constexpr int32_t kVault = 23;

class ClipboardCaptureTest : public testing::HostTest {
 protected:
  ClipboardCaptureTest() {
    set_capture_settings({});
    auto& ws = shell().workspace_impl;
    ws.apps = {{kEditor, "Gedit"}, {kVault, "KeePassXC"}};
    ws.programs = {{kEditor, {"gedit", "Gedit", "gedit"}}, {kVault, {"keepassxc", "KeePassXC", "keepassxc"}}};
    ws.frontmost = kEditor;
    app().bridge.listen("qlet:clipboard-capture", [this](const std::string& payload) {
      captured.push_back(json::parse(payload));
    });
  }
  ~ClipboardCaptureTest() override { set_capture_settings({}); }

  // What the main page sends at start and after each change.
  void page_sets(const std::string& mode, const std::vector<std::string>& blocklist = {}) {
    json payload = {{"clipboard", mode}, {"blocklist", blocklist}};
    shell().page_sends(kMainLabel, json{{"kind", "emit"}, {"event", "qlet:capture-settings"}, {"payload", payload.dump()}}.dump());
    shell().drain();
  }
  void copy(const std::string& text, bool ours = false, std::optional<int> answers = std::nullopt) {
    shell().clipboard_impl.copy(text, ours, answers);
    shell().drain();
  }
  std::string offer() { return shell().tray_impl.offer; }

  std::vector<json> captured;
};

TEST_F(ClipboardCaptureTest, AllCapturesEachCopyAtOnceWithItsProgram) {
  page_sets("all");
  clear_log();
  copy("明天问老王预算");
  copy("  second thought \n");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], (json{{"text", "明天问老王预算"}, {"sourceApp", "Gedit"}}));
  EXPECT_EQ(captured[1]["text"], "  second thought \n");  // the page trims, as for every capture
  EXPECT_EQ(offer(), "");
  EXPECT_THAT(log(), ElementsAre("[clipboard] captured a copy from Gedit", "[clipboard] captured a copy from Gedit"));
}

// xclip -loops 1 serves one request and quits: a second request for the
// same copy would go unanswered, and the copies after it would wait.
TEST_F(ClipboardCaptureTest, AnOwnerThatAnswersOnceIsAskedOnce) {
  for (const char* mode : {"all", "confirm"}) {
    SCOPED_TRACE(mode);
    page_sets(mode);
    copy(std::string("一次就走的 ") + mode, false, /*answers=*/1);
  }
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0]["text"], "一次就走的 all");
  EXPECT_EQ(offer(), "收下刚复制的：一次就走的 confirm");
  EXPECT_EQ(shell().clipboard_impl.unanswered, 0);
}

// An owner that never answers is given up on within the answer limit, not the
// window system's half minute, and the next copy is read as usual.
TEST_F(ClipboardCaptureTest, AnOwnerThatNeverAnswersIsGivenUpOn) {
  page_sets("all");
  clear_log();
  copy("不会回答的", false, /*answers=*/0);
  EXPECT_EQ(shell().clipboard_impl.read_limit, kClipboardAnswerLimit);
  EXPECT_THAT(captured, IsEmpty());
  EXPECT_THAT(log(), ElementsAre("[clipboard] copy not read: the owner did not answer for the text in time"));
  copy("下一条");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0]["text"], "下一条");
}

TEST_F(ClipboardCaptureTest, ConfirmOffersTheCopyInTheTrayForOneClick) {
  page_sets("confirm");
  copy("把周报发给老王，顺便问问下季度的预算安排");
  EXPECT_THAT(captured, IsEmpty());
  EXPECT_EQ(offer(), "收下刚复制的：把周报发给老王，顺便问问下季度的…");

  world().choose(platform::kTrayOfferId);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0]["text"], "把周报发给老王，顺便问问下季度的预算安排");
  EXPECT_EQ(offer(), "") << "a taken offer leaves the menu";
  world().choose(platform::kTrayOfferId);
  EXPECT_EQ(captured.size(), 1u) << "and cannot be taken twice";

  // A newer copy replaces the offer; a mode that no longer offers withdraws it.
  copy("first");
  copy("line one\n\nline 2");
  EXPECT_EQ(offer(), "收下刚复制的：line one line 2");
  page_sets("off");
  EXPECT_EQ(offer(), "");
  world().choose(platform::kTrayOfferId);
  EXPECT_EQ(captured.size(), 1u);
}

TEST_F(ClipboardCaptureTest, OffAndUntoldLeaveTheClipboardUnread) {
  copy("before the page said anything");
  page_sets("off");
  copy("with the switch off");
  EXPECT_EQ(shell().clipboard_impl.reads, 0);
  EXPECT_THAT(captured, IsEmpty());
  EXPECT_EQ(offer(), "");
}

TEST_F(ClipboardCaptureTest, SensitiveCopiesAreDroppedWithoutATrace) {
  for (const char* mode : {"all", "confirm"}) {
    SCOPED_TRACE(mode);
    page_sets(mode);
    clear_log();
    for (const char* secret : {"482913", "Tr0ub4dor&3", "4111 1111 1111 1111", "ghp_16C7e42F292c6912E7710c838347Ae178B4a"}) {
      copy(secret);
    }
    EXPECT_THAT(captured, IsEmpty());
    EXPECT_EQ(offer(), "");
    EXPECT_THAT(log(), IsEmpty()) << "nothing is logged or counted";
    const auto delivered = shell().pages_impl.delivered;
    for (const auto& [label, messages] : delivered) {
      for (const auto& m : messages) EXPECT_EQ(m.find("482913"), std::string::npos) << label;
    }
  }
  // The secret between two copies of a note leaves no mark: the note is still
  // the last copy, and the same text again is not a second capture.
  page_sets("all");
  copy("note");
  copy("482913");
  copy("note");
  EXPECT_EQ(captured.size(), 1u);
}

TEST_F(ClipboardCaptureTest, OwnCopiesAndBlankCopiesAreNotCapturedBack) {
  page_sets("all");
  copy("# 导出的文稿\n\n全部碎片", /*ours=*/true);
  copy(" \n\t");
  EXPECT_THAT(captured, IsEmpty());
  EXPECT_EQ(shell().clipboard_impl.reads, 1) << "our own copy is not even read";
}

TEST_F(ClipboardCaptureTest, AListedProgramInFrontKeepsTheClipboardUnread) {
  page_sets("all", {"KeePassXC"});
  shell().workspace_impl.frontmost = kVault;
  clear_log();
  copy("something copied in the vault");
  EXPECT_EQ(shell().clipboard_impl.reads, 0);
  EXPECT_THAT(captured, IsEmpty());
  EXPECT_THAT(log(), ElementsAre("[blocklist] clipboard not read: KeePassXC is frontmost"));

  shell().workspace_impl.frontmost = kEditor;
  copy("back in the editor");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0]["sourceApp"], "Gedit");

  // From one of our own windows the program is not known.
  shell().workspace_impl.frontmost = fake::FakeWorkspace::kOwnPid;
  copy("pasted from elsewhere");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[1]["sourceApp"], nullptr);
}

TEST_F(ClipboardCaptureTest, TheShortcutShowsNothingWhileAListedProgramIsInFront) {
  page_sets("off", {"keepassxc"});
  shell().workspace_impl.frontmost = kVault;
  clear_log();
  world().press();
  world().release();
  shell().drain();
  EXPECT_FALSE(capture().visible);
  EXPECT_THAT(log(), ElementsAre("[blocklist] capture not shown: KeePassXC is frontmost"));

  // Taken off the list, effective at once.
  page_sets("off", {});
  world().press();
  shell().drain();
  EXPECT_TRUE(capture().visible);
}

TEST_F(ClipboardCaptureTest, MalformedSettingsAreIgnoredAndLogged) {
  clear_log();
  page_sets("all", {"KeePassXC"});
  for (const char* payload : {R"({"clipboard":"sometimes","blocklist":[]})", R"({"clipboard":"all"})",
                              R"({"clipboard":"all","blocklist":[1]})", "null"}) {
    shell().page_sends(kMainLabel, json{{"kind", "emit"}, {"event", "qlet:capture-settings"}, {"payload", payload}}.dump());
  }
  EXPECT_EQ(capture_settings().clipboard, ClipboardMode::All);
  EXPECT_EQ(capture_settings().blocklist, std::vector<std::string>{"KeePassXC"});
  EXPECT_EQ(log().front(), "[settings] capture settings: clipboard=all, 1 listed");
  EXPECT_EQ(log().back(), "[settings] capture settings ignored: not {clipboard, blocklist}");
}

TEST(Blocklist, MatchesTheProgramByAnyOfItsNames) {
  const platform::RunningApp wallet{5, "kwalletmanager5", {"kwalletmanager5", "kwalletmanager5", "kwalletmanage"}};
  const platform::RunningApp vault{6, "1Password", {"1password", "1Password", "1password"}};
  const platform::RunningApp editor{7, "Gedit", {"gedit", "Gedit"}};
  struct Case {
    const platform::RunningApp& app;
    std::vector<std::string> list;
    bool listed;
  };
  const Case cases[] = {
      {wallet, {"KWalletManager"}, true},  // a version number after the name
      {wallet, {" kwalletmanager5 "}, true},
      {vault, {"1Password"}, true},         // a leading digit is part of the name
      {vault, {"password"}, false},
      {editor, {"GEDIT"}, true},
      {editor, {"ged"}, false},             // whole names only
      {editor, {"", "  "}, false},
      {editor, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(on_blocklist(c.app, c.list), c.listed) << c.app.name << " / " << (c.list.empty() ? "" : c.list[0]);
  }
  EXPECT_EQ(listed_program(editor, 7, {"gedit"}), std::nullopt) << "never ourselves";
  EXPECT_EQ(listed_program(std::nullopt, 1, {"gedit"}), std::nullopt);
}

TEST(OfferLabel, ShowsTheFirstCharactersOnOneLine) {
  EXPECT_EQ(offer_label("短句"), "收下刚复制的：短句");
  EXPECT_EQ(offer_label("  a\n b  "), "收下刚复制的：a b");
  EXPECT_EQ(offer_label("0123456789abcdef"), "收下刚复制的：0123456789abcdef");
  EXPECT_EQ(offer_label("0123456789abcdefg"), "收下刚复制的：0123456789abcdef…");
  EXPECT_EQ(offer_label("一二三四五六七八九十一二三四五六七"), "收下刚复制的：一二三四五六七八九十一二三四五六…");
}

}  // namespace
}  // namespace qlet
