#include "bridge.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base64.h"
#include "log.h"
#include "protocol.h"

namespace qlet {

// Ordered, so payload objects keep the key order the page wrote.
using json = nlohmann::ordered_json;

namespace {

// Page text may hold invalid UTF-8 (a clipboard, a stray byte); replace it
// rather than fail the whole message.
std::string to_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<json> parse(const std::string& text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const std::string* string_field(const json& message, const char* name) {
  auto it = message.find(name);
  if (it == message.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

Bridge::ListenerId Bridge::listen(const std::string& event, Listener listener) {
  std::lock_guard lock(mutex_);
  ListenerId id = next_id_++;
  listeners_.emplace(id, std::make_pair(event, std::move(listener)));
  return id;
}

void Bridge::unlisten(ListenerId id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void Bridge::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(mutex_);
  command_handler_ = std::move(handler);
}

void Bridge::call_listeners(const std::string& event, const std::string& payload_json) {
  // Listeners run without the lock so they may listen, unlisten or emit.
  std::vector<Listener> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, entry] : listeners_) {
      if (entry.first == event) matching.push_back(entry.second);
    }
  }
  for (const auto& listener : matching) listener(payload_json);
}

void Bridge::emit(const std::string& event, const std::string& payload_json) {
  auto payload = parse(payload_json);
  std::string text = payload ? payload_json : "null";
  call_listeners(event, text);
  // Envelope keys in name order, so the message text stays stable.
  json message = {{"event", event}, {"kind", protocol::kind::kEvent}, {"payload", payload.value_or(nullptr)}};
  shell_.pages().post_to_all(to_text(message));
}

void Bridge::reply(const std::string& label, const std::string& json_text) {
  shell_.pages().post_to(label, json_text);
}

void Bridge::on_page_message(const std::string& label, const std::string& text) {
  auto reject = [&](const std::string& why) {
    app_log("[bridge] message from '" + label + "' rejected: " + why);
  };
  auto message = parse(text);
  if (!message || !message->is_object()) return reject("not a JSON object");
  const std::string* kind = string_field(*message, "kind");
  if (!kind) return reject("no kind");

  if (*kind == protocol::kind::kEmit) {
    const std::string* event = string_field(*message, "event");
    const std::string* payload = string_field(*message, "payload");
    if (!event || event->empty()) return reject("emit without an event name");
    if (!payload || !parse(*payload)) return reject("emit payload is not JSON text");
    emit(*event, *payload);
    return;
  }

  if (*kind == protocol::kind::kInvoke) {
    auto id = message->find("id");
    if (id == message->end() || !id->is_number_integer()) return reject("invoke without an id");
    const std::string* command = string_field(*message, "command");
    const std::string* args = string_field(*message, "args");
    json answer = {{"id", *id}, {"kind", protocol::kind::kReply}};
    CommandHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = command_handler_;
    }
    std::optional<platform::Result<std::string>> result;
    if (command && handler) result = handler(*command, args && parse(*args) ? *args : std::string("{}"));
    if (!result) {
      answer["ok"] = false;
      answer["error"] = "unknown command: " + (command ? *command : std::string("(none)"));
    } else if (auto value = result->ok() ? parse(*result->value) : std::nullopt; value) {
      answer["ok"] = true;
      answer["value"] = std::move(*value);
    } else {
      answer["ok"] = false;
      answer["error"] = result->ok() ? std::string("command answered with invalid JSON") : result->error;
    }
    reply(label, to_text(answer));
    return;
  }

  if (*kind == protocol::kind::kDrag) {
    if (auto* window = shell_.window(label)) window->start_drag();
    return;
  }

  reject("unknown kind");
}

void Bridge::deliver_drop(const std::string& label, const platform::FileDrop& drop) {
  json files = json::array();
  for (const auto& file : drop.files) {
    files.push_back({{"data", base64_encode(file.bytes)}, {"name", file.name}, {"type", file.type}});
  }
  json message = {{"files", std::move(files)}, {"kind", protocol::kind::kDrop}, {"x", drop.x}, {"y", drop.y}};
  shell_.pages().post_to(label, to_text(message));
}

}  // namespace qlet
