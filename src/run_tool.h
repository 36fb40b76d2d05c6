// Running an external tool directly (no shell) and collecting its output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace qlet {

struct ToolOutcome {
  int exit_code = 0;  // -1 when a signal ended the tool
  std::string out;
  std::string err;
};

// Looks args[0] up on PATH, runs it with args as its argument vector and
// standard input from /dev/null, and waits for it. Fails with the system's
// error text when the tool cannot be started.
platform::Result<ToolOutcome> run_tool(const std::vector<std::string>& args);

// Output bytes as text: invalid UTF-8 replaced by U+FFFD, surrounding white
// space removed.
std::string output_text(std::string_view bytes);

}  // namespace qlet
