#include "service/cli.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "store/db.h"

namespace qlet::service {

const char* usage() {
  return R"(Usage: quillet-server --data DIR [options]

The Quillet reference service: accounts, captures, delta sync, media and
export over HTTP, with its data in one directory.

Options:
  --data DIR               where the database, media and keys live (created if missing)
  --database URL           keep the data in PostgreSQL (postgresql://...) instead of
                           DIR/quillet.db; instances sharing the database share DIR too
                           (media and keys)
  --port N                 TCP port (default 47780; 0 picks a free one)
  --host ADDR              address to listen on (default 127.0.0.1)
  --ui DIR                 serve the page built into DIR at /; its build-stamp.json
                           names the client build /api/app-version announces
  --client-built-at STAMP  the newest client build, "YYYY-MM-DD HH:mm", announced by
                           /api/app-version (default: the page of --ui, else this build)
  --allow-origin ORIGIN    also allow cross-origin requests from ORIGIN (repeatable);
                           quillet://localhost and the service's own origin always are
  --dev                    development mode: sign-in codes go to a file, faults can be injected
  --dev-codes FILE         with --dev: append codes to FILE as JSON lines
                           (default DIR/dev-codes.jsonl)
  --captcha-app-id ID      with --dev: require the stand-in captcha for SMS codes;
                           its script is served at /dev/captcha.js
  --process-delay-ms N     wait before organising a capture (default 1500)
  --deep-delay-ms N        wait before the deeper reading (default 6000)
  --organise-backlog N     organising work queued past which new captures answer 503
                           with Retry-After until it has caught up (default 20000)
  --help                   show this text

The first line on standard output is "listening on HOST:PORT"; one line per
request follows on standard error.
)";
}

namespace {

std::optional<int> parse_int(const std::string& s, int lo, int hi) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

bool valid_origin(const std::string& o) {
  const auto sep = o.find("://");
  if (sep == std::string::npos || sep == 0 || sep + 3 >= o.size()) return false;
  return o.find_first_of("/?#* ", sep + 3) == std::string::npos;
}

bool valid_stamp(const std::string& s) {
  static const std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})");
  return std::regex_match(s, form);
}

// The stamp a page build leaves beside its index.html; none when it has none.
std::variant<std::optional<std::string>, std::string> page_stamp(const std::filesystem::path& dir) {
  const auto file = dir / "build-stamp.json";
  if (!std::filesystem::exists(file)) return std::optional<std::string>{};
  std::ifstream in(file);
  auto stamp = nlohmann::json::parse(in, nullptr, false);
  if (!stamp.is_object() || !stamp["builtAt"].is_string() || !valid_stamp(stamp["builtAt"]))
    return "--ui: " + file.string() + " does not hold {\"builtAt\": \"YYYY-MM-DD HH:mm\"}";
  return std::optional<std::string>{stamp["builtAt"].get<std::string>()};
}

}  // namespace

std::variant<CommandLine, std::string> parse_command_line(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.server.port = 47780;
  bool have_data = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      cl.help = true;
      return cl;
    }
    if (a == "--dev") {
      cl.app.service.dev = true;
      continue;
    }
    static const std::vector<std::string> with_value = {
        "--data", "--database", "--port", "--host", "--ui", "--allow-origin", "--dev-codes", "--captcha-app-id",
        "--process-delay-ms", "--deep-delay-ms", "--organise-backlog", "--client-built-at"};
    if (std::find(with_value.begin(), with_value.end(), a) == with_value.end())
      return "unknown option " + a;
    auto v = value();
    if (!v || v->empty()) return a + " needs a value";
    if (a == "--data") {
      cl.app.service.data_dir = *v;
      have_data = true;
    } else if (a == "--database") {
      if (!store::is_postgres_url(*v)) return "--database needs a postgresql:// address";
      cl.app.database = *v;
    } else if (a == "--port") {
      auto p = parse_int(*v, 0, 65535);
      if (!p) return "--port must be a number from 0 to 65535, not " + *v;
      cl.server.port = *p;
    } else if (a == "--host") {
      cl.server.host = *v;
    } else if (a == "--ui") {
      if (!std::filesystem::is_regular_file(std::filesystem::path(*v) / "index.html"))
        return "--ui " + *v + ": no index.html in that directory";
      cl.server.ui_dir = *v;
    } else if (a == "--allow-origin") {
      if (!valid_origin(*v)) return "--allow-origin needs an origin like http://host:port, not " + *v;
      cl.server.allow_origins.push_back(*v);
    } else if (a == "--dev-codes") {
      cl.app.dev_codes_file = *v;
    } else if (a == "--captcha-app-id") {
      cl.app.captcha_app_id = *v;
    } else if (a == "--client-built-at") {
      if (!valid_stamp(*v)) return "--client-built-at needs the form YYYY-MM-DD HH:mm, not " + *v;
      cl.app.client_built_at = *v;
    } else if (a == "--organise-backlog") {
      auto n = parse_int(*v, 1, 10'000'000);
      if (!n) return "--organise-backlog must be a number from 1 to 10000000, not " + *v;
      cl.app.service.organise_backlog = *n;
    } else {
      auto ms = parse_int(*v, 0, 3'600'000);
      if (!ms) return a + " must be a number of milliseconds from 0 to 3600000, not " + *v;
      (a == "--process-delay-ms" ? cl.app.service.process_delay_ms : cl.app.service.deep_delay_ms) = *ms;
    }
  }
  if (!have_data) return "--data DIR is required";
  if (cl.server.ui_dir && !cl.app.client_built_at) {
    auto stamp = page_stamp(*cl.server.ui_dir);
    if (auto* error = std::get_if<std::string>(&stamp)) return *error;
    cl.app.client_built_at = std::get<std::optional<std::string>>(stamp);
  }
  if (!cl.app.service.dev && cl.app.dev_codes_file) return "--dev-codes needs --dev";
  if (!cl.app.service.dev && cl.app.captcha_app_id)
    return "--captcha-app-id needs --dev (only the stand-in captcha can be checked here)";
  return cl;
}

}  // namespace qlet::service
