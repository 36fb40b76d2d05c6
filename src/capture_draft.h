// The capture card's unsent text, kept by the host rather than in the page's
// own storage: the web view writes that storage a moment late, so a program
// killed right after a send could bring the sent text back as a draft. Here
// a save is on disk (in the page cache) when the page's message is handled,
// and the journal's write of a capture clears the draft in the same step.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/shell.h"

namespace qlet {

class CaptureDraft {
 public:
  // The file lives in `dir`, which is created when needed.
  explicit CaptureDraft(std::filesystem::path dir);

  // Keeps `html` as the draft, replacing the file whole; empty forgets it.
  platform::Status save(const std::string& html);
  // The kept draft; empty when there is none.
  std::string read() const;
  platform::Status clear();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// The page's commands on the draft, answered as JSON:
//   save_capture_draft {html: STRING} -> true
//   read_capture_draft {}             -> STRING
// nullopt for any other command name.
std::optional<platform::Result<std::string>> capture_draft_command(CaptureDraft& draft, const std::string& name,
                                                                   const std::string& args_json);

}  // namespace qlet
