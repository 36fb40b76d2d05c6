// Files the pages save: an export the user downloads lands in the download
// folder under a name that takes nothing away there, and the page is told
// which name it got.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app.h"

namespace qlet {

// The page's suggested name made safe as one file name: no folders, no
// control characters, no leading dots; "quillet-export" when nothing is left.
std::string safe_file_name(const std::string& suggested);

// `dir/name`, or "stem (n).ext" with the smallest n from 1 that is free.
std::filesystem::path unique_path(const std::filesystem::path& dir, const std::string& name);

// Where the download of window `label` goes: a free name in the download
// folder (created when missing); none when there is no folder to use.
std::optional<std::filesystem::path> download_destination(App& app, const std::string& label,
                                                         const std::string& suggested);

// Logs the outcome and tells the pages the saved file's name or the error.
void download_finished(App& app, const std::string& label, const platform::DownloadOutcome& outcome);

}  // namespace qlet
