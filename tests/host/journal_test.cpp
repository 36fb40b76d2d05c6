// The capture journal on a real folder: what is appended is read back after
// a restart, a torn last line is skipped, dropping keeps the rest, and the
// page's commands reach it through the host's command handler. The capture
// card's draft lives beside it and goes when its capture is journaled.
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "capture_draft.h"
#include "journal.h"

namespace qlet::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using nlohmann::json;

std::string capture_json(const std::string& id, const std::string& text) {
  return json{{"clientId", id}, {"text", text}, {"mediaIds", json::array()}, {"capturedAt", "2026-12-21T05:00:00Z"}}
      .dump();
}

std::vector<std::string> ids_of(const std::vector<std::string>& entries) {
  std::vector<std::string> ids;
  for (const auto& e : entries) ids.push_back(json::parse(e)["clientId"]);
  return ids;
}

TEST(CaptureJournal, KeepsCapturesInOrderAcrossInstancesAndDropsByClientId) {
  TempDir tmp;
  const auto dir = tmp.path() / "data" / "com.quillet.app";  // created on the first append
  {
    CaptureJournal journal(dir);
    EXPECT_THAT(journal.entries(), IsEmpty());
    ASSERT_TRUE(journal.append(capture_json("c1", "一")).ok());
    ASSERT_TRUE(journal.append(capture_json("c2", "二 \"引号\"\n换行")).ok());
    ASSERT_TRUE(journal.append(capture_json("c3", "三")).ok());
  }
  CaptureJournal after_restart(dir);
  auto entries = after_restart.entries();
  EXPECT_THAT(ids_of(entries), ElementsAre("c1", "c2", "c3"));
  EXPECT_EQ(json::parse(entries[1])["text"], "二 \"引号\"\n换行");

  ASSERT_TRUE(after_restart.drop({"c2", "unknown"}).ok());
  EXPECT_THAT(ids_of(CaptureJournal(dir).entries()), ElementsAre("c1", "c3"));
  ASSERT_TRUE(after_restart.drop({"c1", "c3"}).ok());
  EXPECT_THAT(CaptureJournal(dir).entries(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(dir / "captures.journal.new"));
}

TEST(CaptureJournal, SkipsATornLineAndRefusesCapturesWithoutClientId) {
  TempDir tmp;
  CaptureJournal journal(tmp.path());
  ASSERT_TRUE(journal.append(capture_json("c1", "一")).ok());
  {
    std::ofstream torn(journal.path(), std::ios::app);
    torn << R"({"clientId":"c2","te)";  // the program died mid-write
  }
  EXPECT_THAT(ids_of(journal.entries()), ElementsAre("c1"));
  // The next append starts on a line of its own: the torn part is a line apart.
  ASSERT_TRUE(journal.append(capture_json("c3", "三")).ok());
  EXPECT_THAT(ids_of(journal.entries()), ElementsAre("c1", "c3"));

  for (const char* bad : {"[]", "{}", R"({"clientId":""})", R"({"clientId":7})", "not json"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(journal.append(bad).ok());
  }
  EXPECT_THAT(ids_of(journal.entries()), ElementsAre("c1", "c3"));
}

TEST(CaptureJournal, AnUnwritableFolderIsAnError) {
  TempDir tmp;
  std::ofstream(tmp.path() / "file") << "x";
  CaptureJournal journal(tmp.path() / "file" / "sub");
  EXPECT_FALSE(journal.append(capture_json("c1", "一")).ok());
}

class JournalCommands : public HostTest {
 protected:
  JournalCommands() {
    shell().data_dir_value = tmp_.path() / "data";
    // The journal is opened by setup; run it again with the data folder set.
    world().shell.handlers.setup();
  }
  json invoke(const std::string& command, const json& args) {
    shell().pages_impl.delivered.clear();
    shell().page_sends("main", json{{"kind", "invoke"}, {"id", 1}, {"command", command}, {"args", args.dump()}}.dump());
    return json::parse(shell().pages_impl.delivered["main"].at(0));
  }
};

TEST_F(JournalCommands, CaptureReadAndDropThroughTheBridge) {
  EXPECT_EQ(invoke("journal_capture", json::parse(capture_json("c1", "一")))["value"], true);
  EXPECT_EQ(invoke("journal_capture", json::parse(capture_json("c2", "二")))["value"], true);
  auto read = invoke("read_capture_journal", json::object());
  ASSERT_TRUE(read["ok"]);
  ASSERT_EQ(read["value"].size(), 2u);
  EXPECT_EQ(read["value"][0]["text"], "一");
  EXPECT_EQ(invoke("journal_drop", {{"clientIds", {"c1", 5}}})["value"], 1);
  EXPECT_EQ(invoke("read_capture_journal", json::object())["value"].size(), 1u);

  auto refused = invoke("journal_capture", {{"text", "no id"}});
  EXPECT_FALSE(refused["ok"]);
  EXPECT_EQ(refused["error"], "journal: a capture needs a clientId");
}

TEST_F(JournalCommands, TheDraftIsKeptUntilItsCaptureIsJournaled) {
  const json draft = {{"html", "<b>半句</b>"}};
  EXPECT_EQ(invoke("save_capture_draft", draft)["value"], true);
  EXPECT_EQ(invoke("read_capture_draft", json::object())["value"], "<b>半句</b>");
  EXPECT_EQ(CaptureDraft(tmp_.path() / "data").read(), "<b>半句</b>");  // what a restart finds

  // A capture the journal refuses was not taken: its text stays.
  EXPECT_FALSE(invoke("journal_capture", {{"text", "半句"}})["ok"]);
  EXPECT_EQ(invoke("read_capture_draft", json::object())["value"], "<b>半句</b>");

  // The page's own clearing may never come (the program killed right after the send).
  EXPECT_EQ(invoke("journal_capture", json::parse(capture_json("c1", "半句")))["value"], true);
  EXPECT_EQ(invoke("read_capture_draft", json::object())["value"], "");

  EXPECT_EQ(invoke("save_capture_draft", draft)["value"], true);
  EXPECT_EQ(invoke("save_capture_draft", {{"html", ""}})["value"], true);
  EXPECT_FALSE(std::filesystem::exists(CaptureDraft(tmp_.path() / "data").path()));

  auto refused = invoke("save_capture_draft", {{"html", 5}});
  EXPECT_FALSE(refused["ok"]);
  EXPECT_EQ(refused["error"], "save_capture_draft needs {html: string}");
}

}  // namespace
}  // namespace qlet::testing
