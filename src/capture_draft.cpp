#include "capture_draft.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "protocol.h"

namespace qlet {

namespace fs = std::filesystem;
using platform::Result;
using platform::Status;

CaptureDraft::CaptureDraft(fs::path dir) : dir_(std::move(dir)), path_(dir_ / "capture.draft") {}

Status CaptureDraft::save(const std::string& html) {
  if (html.empty()) return clear();
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return Status::failure("cannot create " + dir_.string() + ": " + ec.message());
  // Replaced through a temporary file, so a kill mid-write leaves the previous
  // draft rather than half of this one. No fsync: a draft is worth keeping
  // across a crash of the program, not across a power cut, and it is saved on
  // every keystroke.
  fs::path temp = path_;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << html;
    if (!out.flush()) return Status::failure("cannot write " + temp.string());
  }
  fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, ec);
  fs::rename(temp, path_, ec);
  if (ec) return Status::failure("cannot replace " + path_.string() + ": " + ec.message());
  return Status::success();
}

std::string CaptureDraft::read() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Status CaptureDraft::clear() {
  std::error_code ec;
  fs::remove(path_, ec);
  if (ec) return Status::failure("cannot remove " + path_.string() + ": " + ec.message());
  return Status::success();
}

std::optional<Result<std::string>> capture_draft_command(CaptureDraft& draft, const std::string& name,
                                                         const std::string& args_json) {
  namespace cmd = protocol::command;
  if (name == cmd::kSaveCaptureDraft) {
    auto args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
    if (!args.is_object() || !args.contains("html") || !args["html"].is_string()) {
      return Result<std::string>::failure("save_capture_draft needs {html: string}");
    }
    auto saved = draft.save(args["html"].get<std::string>());
    if (!saved.ok()) return Result<std::string>::failure("draft: " + saved.error);
    return Result<std::string>::success("true");
  }
  if (name == cmd::kReadCaptureDraft) {
    // Invalid UTF-8 in the file is replaced rather than failing the page's start.
    return Result<std::string>::success(
        nlohmann::json(draft.read()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return std::nullopt;
}

}  // namespace qlet
