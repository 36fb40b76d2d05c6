// The command line of quillet-server.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/server.h"
#include "service/app.h"

namespace qlet::service {

struct CommandLine {
  http::ServerOptions server;
  AppOptions app;
  bool help = false;
};

// The parsed options, or the error text for the user.
std::variant<CommandLine, std::string> parse_command_line(const std::vector<std::string>& args);
const char* usage();

}  // namespace qlet::service
