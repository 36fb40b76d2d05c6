// The host's own record of captures the capture page has taken: each is
// appended and on disk before the page shows its confirmation, and stays
// until the main page says the service has it. The main page takes what it
// still holds at every start, by client id, so nothing is lost when the
// program dies before the pages' own storage reached the disk.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace qlet {

class CaptureJournal {
 public:
  // The file lives in `dir`, which is created when needed.
  explicit CaptureJournal(std::filesystem::path dir);

  // Appends one capture (a JSON object with a non-empty string "clientId")
  // and flushes it to the disk before returning.
  platform::Status append(const std::string& capture_json);
  // Every capture still held, oldest first; a line torn by a crash is skipped.
  std::vector<std::string> entries();
  // Forgets the captures with these client ids; the file is replaced whole.
  platform::Status drop(const std::set<std::string>& client_ids);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  std::mutex mutex_;
};

// The page's commands on the journal, answered as JSON:
//   journal_capture {capture}        -> true
//   read_capture_journal {}          -> [capture, ...]
//   journal_drop {clientIds: [...]}  -> number of captures forgotten
// nullopt for any other command name.
std::optional<platform::Result<std::string>> journal_command(CaptureJournal& journal, const std::string& name,
                                                             const std::string& args_json);

}  // namespace qlet
