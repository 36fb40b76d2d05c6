#include "journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "protocol.h"

namespace qlet {

namespace fs = std::filesystem;
using platform::Result;
using platform::Status;

namespace {

constexpr const char* kFileName = "captures.journal";

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes all of `data` to `fd` and flushes it to the disk.
Status write_synced(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::failure(errno_text("write"));
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return Status::failure(errno_text("fsync"));
  return Status::success();
}

// A new or renamed file is only durable once its folder's entry is.
Status sync_dir(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::failure(errno_text("open " + dir.string()));
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? Status::success() : Status::failure(errno_text("fsync " + dir.string()));
}

std::optional<std::string> client_id_of(const nlohmann::json& capture) {
  if (!capture.is_object()) return std::nullopt;
  auto it = capture.find("clientId");
  if (it == capture.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

CaptureJournal::CaptureJournal(fs::path dir) : dir_(std::move(dir)), path_(dir_ / kFileName) {}

Status CaptureJournal::append(const std::string& capture_json) {
  auto capture = nlohmann::json::parse(capture_json, nullptr, /*allow_exceptions=*/false);
  if (!client_id_of(capture)) return Status::failure("a capture needs a clientId");
  // One line per capture; invalid UTF-8 from the page is replaced, not refused.
  std::string line = capture.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return Status::failure("cannot create " + dir_.string() + ": " + ec.message());
  const bool existed = fs::exists(path_, ec);
  int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(errno_text("open " + path_.string()));
  // A line torn by a crash must not swallow this one.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char last = '\n';
  if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') line.insert(0, "\n");
  Status written = write_synced(fd, line);
  ::close(fd);
  if (!written.ok()) return written;
  return existed ? Status::success() : sync_dir(dir_);
}

std::vector<std::string> CaptureJournal::entries() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  std::ifstream in(path_);
  for (std::string line; std::getline(in, line);) {
    auto capture = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (client_id_of(capture)) found.push_back(capture.dump());
  }
  return found;
}

Status CaptureJournal::drop(const std::set<std::string>& client_ids) {
  std::lock_guard lock(mutex_);
  std::ifstream in(path_);
  if (!in) return Status::success();
  std::string kept;
  bool changed = false;
  for (std::string line; std::getline(in, line);) {
    auto capture = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    auto id = client_id_of(capture);
    if (!id || client_ids.count(*id)) {
      changed = true;
      continue;
    }
    kept += line + "\n";
  }
  in.close();
  if (!changed) return Status::success();

  // Replaced through a synced temporary file: a crash leaves the old list or
  // the new one, never a half-written one.
  fs::path temp = path_;
  temp += ".new";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Status::failure(errno_text("open " + temp.string()));
  Status written = write_synced(fd, kept);
  ::close(fd);
  if (!written.ok()) return written;
  if (::rename(temp.c_str(), path_.c_str()) != 0) return Status::failure(errno_text("rename"));
  return sync_dir(dir_);
}

std::optional<Result<std::string>> journal_command(CaptureJournal& journal, const std::string& name,
                                                   const std::string& args_json) {
  namespace cmd = protocol::command;
  auto args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (name == cmd::kJournalCapture) {
    auto written = journal.append(args_json);
    if (!written.ok()) return Result<std::string>::failure("journal: " + written.error);
    return Result<std::string>::success("true");
  }
  if (name == cmd::kReadCaptureJournal) {
    std::string list = "[";
    for (const auto& entry : journal.entries()) list += (list.size() > 1 ? "," : "") + entry;
    return Result<std::string>::success(list + "]");
  }
  if (name == cmd::kJournalDrop) {
    std::set<std::string> ids;
    if (args.is_object() && args.contains("clientIds") && args["clientIds"].is_array()) {
      for (const auto& id : args["clientIds"]) {
        if (id.is_string()) ids.insert(id.get<std::string>());
      }
    }
    const size_t before = journal.entries().size();
    auto dropped = journal.drop(ids);
    if (!dropped.ok()) return Result<std::string>::failure("journal: " + dropped.error);
    return Result<std::string>::success(std::to_string(before - journal.entries().size()));
  }
  return std::nullopt;
}

}  // namespace qlet
