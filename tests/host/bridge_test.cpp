// The bridge protocol: events to the host's listeners and every page, the
// command channel, and messages the host refuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "behaviour_fixture.h"
#include "bridge.h"
#include "platform/fake/fake_shell.h"

namespace qlet {
namespace {

using nlohmann::json;

class BridgeTest : public testing::HostTest {
 protected:
  BridgeTest() {
    bridge_.set_command_handler([this](const std::string& name,
                                       const std::string& args) -> std::optional<platform::Result<std::string>> {
      commands_.push_back(name);
      args_.push_back(args);
      if (name == "echo") return platform::Result<std::string>::success(R"({"html":null,"text":"t"})");
      if (name == "broken") return platform::Result<std::string>::failure("clipboard: gone");
      if (name == "garbled") return platform::Result<std::string>::success("{not json");
      return std::nullopt;
    });
    shell_.start(platform::AppConfig{.windows = {{.label = "main"}, {.label = "capture"}}}, {});
  }
  std::vector<json> delivered(const std::string& label) {
    std::vector<json> out;
    for (const auto& text : shell_.pages_impl.delivered[label]) out.push_back(json::parse(text));
    return out;
  }
  static std::string emit_message(const std::string& event, const std::string& payload) {
    return json{{"kind", "emit"}, {"event", event}, {"payload", payload}}.dump();
  }

  fake::FakeShell shell_;
  Bridge bridge_{shell_};
  std::vector<std::string> commands_;
  std::vector<std::string> args_;
};

TEST_F(BridgeTest, PageEventReachesHostListenersAndEveryPageIncludingTheSender) {
  std::vector<std::string> heard;
  bridge_.listen("qlet:captured", [&](const std::string& payload) { heard.push_back(payload); });
  bridge_.listen("qlet:other", [&](const std::string&) { heard.push_back("wrong listener"); });

  // The host's listeners see the payload text as the page wrote it.
  bridge_.on_page_message("capture", emit_message("qlet:captured", R"( {"text":"你好","mediaIds":["m1"]} )"));

  EXPECT_EQ(heard, std::vector<std::string>{R"( {"text":"你好","mediaIds":["m1"]} )"});
  json expected = {{"kind", "event"}, {"event", "qlet:captured"}, {"payload", {{"text", "你好"}, {"mediaIds", {"m1"}}}}};
  EXPECT_EQ(delivered("main"), std::vector<json>{expected});
  EXPECT_EQ(delivered("capture"), std::vector<json>{expected});
}

TEST_F(BridgeTest, HostEmitReachesListenersAndPages) {
  int heard = 0;
  bridge_.listen("qlet:capture-shown", [&](const std::string& payload) {
    EXPECT_EQ(payload, "null");
    ++heard;
  });
  bridge_.emit("qlet:capture-shown");
  bridge_.emit("qlet:capture-shown", "not json");  // sent as null, never as broken text
  EXPECT_EQ(heard, 2);
  json expected = {{"kind", "event"}, {"event", "qlet:capture-shown"}, {"payload", nullptr}};
  EXPECT_EQ(delivered("main"), (std::vector<json>{expected, expected}));
}

TEST_F(BridgeTest, UnlistenEndsOneSubscriptionOnly) {
  std::vector<std::string> heard;
  auto first = bridge_.listen("qlet:x", [&](const std::string&) { heard.push_back("first"); });
  bridge_.listen("qlet:x", [&](const std::string&) { heard.push_back("second"); });
  bridge_.emit("qlet:x");
  bridge_.unlisten(first);
  bridge_.emit("qlet:x");
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(BridgeTest, ListenersMayUseTheBridgeWhileBeingCalled) {
  Bridge::ListenerId self = 0;
  int calls = 0;
  self = bridge_.listen("qlet:once", [&](const std::string&) {
    ++calls;
    bridge_.unlisten(self);
    bridge_.emit("qlet:after");
  });
  bool after = false;
  bridge_.listen("qlet:after", [&](const std::string&) { after = true; });
  bridge_.emit("qlet:once");
  bridge_.emit("qlet:once");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(after);
}

struct InvokeCase {
  const char* name;
  const char* command;
  json reply;  // without kind and id
};

TEST_F(BridgeTest, InvokeRepliesToTheSenderOnly) {
  const InvokeCase cases[] = {
      {"result", "echo", {{"ok", true}, {"value", {{"html", nullptr}, {"text", "t"}}}}},
      {"error text", "broken", {{"ok", false}, {"error", "clipboard: gone"}}},
      {"unknown command", "read_everything", {{"ok", false}, {"error", "unknown command: read_everything"}}},
      {"handler answered garbage", "garbled", {{"ok", false}, {"error", "command answered with invalid JSON"}}},
  };
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shell_.pages_impl.delivered.clear();
    ++id;
    bridge_.on_page_message("capture",
                            json{{"kind", "invoke"}, {"id", id}, {"command", c.command}, {"args", "{}"}}.dump());
    json expected = c.reply;
    expected["kind"] = "reply";
    expected["id"] = id;
    EXPECT_EQ(delivered("capture"), std::vector<json>{expected});
    EXPECT_TRUE(delivered("main").empty());
  }
}

TEST_F(BridgeTest, InvokeHandsTheArgumentsOverAsJsonText) {
  bridge_.on_page_message("main", json{{"kind", "invoke"}, {"id", 1}, {"command", "echo"}, {"args", R"({"a":[1]})"}}.dump());
  bridge_.on_page_message("main", R"({"kind":"invoke","id":2,"command":"echo"})");
  bridge_.on_page_message("main", R"({"kind":"invoke","id":3,"command":"echo","args":"{broken"})");
  EXPECT_EQ(args_, (std::vector<std::string>{R"({"a":[1]})", "{}", "{}"}));
}

TEST_F(BridgeTest, InvokeWithoutACommandNameIsRejected) {
  bridge_.on_page_message("main", R"({"kind":"invoke","id":7,"command":42})");
  EXPECT_TRUE(commands_.empty());
  json expected = {{"kind", "reply"}, {"id", 7}, {"ok", false}, {"error", "unknown command: (none)"}};
  EXPECT_EQ(delivered("main"), std::vector<json>{expected});
}

TEST_F(BridgeTest, DragMovesTheSendersWindow) {
  bridge_.on_page_message("capture", R"({"kind":"drag"})");
  EXPECT_EQ(shell_.calls, std::vector<std::string>{"capture.start_drag"});
  bridge_.on_page_message("gone", R"({"kind":"drag"})");  // no such window: nothing
  EXPECT_EQ(shell_.calls.size(), 1u);
}

struct BadMessage {
  const char* name;
  const char* text;
  const char* why;
};

TEST_F(BridgeTest, MalformedMessagesAreRefusedAndLogged) {
  const BadMessage cases[] = {
      {"not JSON", "{kind:emit", "not a JSON object"},
      {"not an object", R"(["emit"])", "not a JSON object"},
      {"no kind", R"({"event":"qlet:x","payload":"1"})", "no kind"},
      {"kind not a string", R"({"kind":1})", "no kind"},
      {"unknown kind", R"({"kind":"eval","code":"x"})", "unknown kind"},
      {"emit without event", R"({"kind":"emit","payload":"1"})", "emit without an event name"},
      {"emit with empty event", R"({"kind":"emit","event":"","payload":"1"})", "emit without an event name"},
      {"payload not text", R"({"kind":"emit","event":"qlet:x","payload":1})", "emit payload is not JSON text"},
      {"payload text not JSON", R"({"kind":"emit","event":"qlet:x","payload":"{oops"})",
       "emit payload is not JSON text"},
      {"invoke without id", R"({"kind":"invoke","command":"echo"})", "invoke without an id"},
      {"invoke with text id", R"({"kind":"invoke","id":"1","command":"echo"})", "invoke without an id"},
  };
  bool heard = false;
  bridge_.listen("qlet:x", [&](const std::string&) { heard = true; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    bridge_.on_page_message("main", c.text);
    EXPECT_EQ(log(), std::vector<std::string>{std::string("[bridge] message from 'main' rejected: ") + c.why});
  }
  EXPECT_FALSE(heard);
  EXPECT_TRUE(commands_.empty());
  EXPECT_TRUE(shell_.pages_impl.delivered.empty());
}

}  // namespace
}  // namespace qlet
