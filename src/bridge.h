// The host side of the page bridge: the host's event listeners, events to
// every page, the command channel and dropped files. The messages are those
// of protocol.h; only this module writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace qlet {

class Bridge {
 public:
  // Receives the event's payload as JSON text.
  using Listener = std::function<void(const std::string& payload_json)>;
  using ListenerId = uint64_t;
  // Answers a command (with its arguments as JSON text, "{}" when the page
  // sent none) with a JSON result, an error text, or nullopt when the
  // command is not one the host serves (the bridge then rejects it).
  using CommandHandler = std::function<std::optional<platform::Result<std::string>>(const std::string& command,
                                                                                    const std::string& args_json)>;

  explicit Bridge(platform::Shell& shell) : shell_(shell) {}

  ListenerId listen(const std::string& event, Listener listener);
  void unlisten(ListenerId id);
  // Sends an event to the host's listeners and to every page. `payload_json`
  // must be JSON text; anything else is sent as null.
  void emit(const std::string& event, const std::string& payload_json = "null");

  void set_command_handler(CommandHandler handler);
  // A raw message from the bridge script of the page in window `label`.
  void on_page_message(const std::string& label, const std::string& json);
  // Hands files dropped on window `label` to its page, which dispatches them
  // as an ordinary drop where the pointer let go.
  void deliver_drop(const std::string& label, const platform::FileDrop& drop);

 private:
  void call_listeners(const std::string& event, const std::string& payload_json);
  void reply(const std::string& label, const std::string& json);

  platform::Shell& shell_;
  std::mutex mutex_;
  ListenerId next_id_ = 1;
  std::map<ListenerId, std::pair<std::string, Listener>> listeners_;
  CommandHandler command_handler_;
};

}  // namespace qlet
