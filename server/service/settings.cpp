#include "service/settings.h"

#include <functional>
#include <cctype>
#include <map>
#include <set>

#include "http/error.h"
#include "repositories/accounts.h"
#include "repositories/change_log.h"
#include "service/civil.h"

namespace qlet::service {
namespace {

struct Setting {
  json fallback;
  std::function<bool(const json&)> valid;
};

bool one_of(const json& v, std::initializer_list<const char*> choices) {
  if (!v.is_string()) return false;
  for (const char* c : choices)
    if (v.get<std::string>() == c) return true;
  return false;
}

// Password managers and money programs that run on Linux, by the program
// name of their windows; the account starts with them listed.
const json kBlocklistPresets = {"KeePassXC", "KeePass2", "Bitwarden", "1Password", "Enpass", "QtPass",
                                "Seahorse", "KWalletManager", "GnuCash",
                                "KMyMoney", "HomeBank", "Electrum"};

constexpr size_t kMaxBlocklist = 100;
constexpr size_t kMaxProgramName = 64;

// Distinct names (ignoring case), each with something besides spaces.
bool valid_blocklist(const json& v) {
  if (!v.is_array() || v.size() > kMaxBlocklist) return false;
  std::set<std::string> seen;
  for (const auto& name : v) {
    if (!name.is_string()) return false;
    std::string key = name.get<std::string>();
    if (key.size() > kMaxProgramName || key.find_first_not_of(" \t") == std::string::npos) return false;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!seen.insert(key).second) return false;
  }
  return true;
}

// The known keys with their defaults; anything else is refused, so a typo in
// a client cannot grow the stored record.
const std::map<std::string, Setting>& known() {
  static const std::map<std::string, Setting> table = {
      {"clipboard", {"confirm", [](const json& v) { return one_of(v, {"confirm", "all", "off"}); }}},
      {"deliveryTime", {"周一 08:00", [](const json& v) { return one_of(v, {"周一 08:00", "周日 20:00"}); }}},
      {"moodCover", {true, [](const json& v) { return v.is_boolean(); }}},
      {"blocklist", {kBlocklistPresets, valid_blocklist}},
      {"weeklyDigest", {true, [](const json& v) { return v.is_boolean(); }}},
      // The user's wall clock (local minus UTC, in minutes), which the page
      // reports: the digest arrives at the delivery time of that clock.
      {"utcOffset",
       {civil::kDefaultUtcOffsetMinutes,
        [](const json& v) { return v.is_number_integer() && v.get<int64_t>() >= -12 * 60 && v.get<int64_t>() <= 14 * 60; }}},
  };
  return table;
}

void check(const json& change) {
  if (!change.is_object() || change.empty()) http::bad_request("没有要改的设置");
  for (const auto& [key, value] : change.items()) {
    auto it = known().find(key);
    if (it == known().end()) http::bad_request("不认识的设置：" + key);
    if (!it->second.valid(value)) http::bad_request("设置 " + key + " 的值不对");
  }
}

}  // namespace

json read_settings(store::Conn& c, const std::string& user_id) {
  json out = json::object();
  for (const auto& [key, setting] : known()) out[key] = setting.fallback;
  for (const auto& [key, text] : repo::accounts::settings(c, user_id)) {
    auto it = known().find(key);
    if (it == known().end()) continue;
    json value = json::parse(text, nullptr, false);
    if (!value.is_discarded() && it->second.valid(value)) out[it->first] = value;
  }
  return out;
}

json write_settings(store::Conn& c, const std::string& user_id, const json& change) {
  check(change);
  for (const auto& [key, value] : change.items()) repo::accounts::set_setting(c, user_id, key, value.dump());
  repo::change_log::record_collection(c, user_id, "settings");
  // The digests carry whether they are still sent.
  if (change.contains("weeklyDigest")) repo::change_log::record_collection(c, user_id, "digests");
  return read_settings(c, user_id);
}

void add_settings_routes(http::Router& router, Services& services) {
  store::Database& db = services.db;
  services.collections.provide("settings", [](store::Conn& c, const std::string& user, int64_t) {
    return Built{read_settings(c, user), kForever};
  });

  router.get("/api/me/settings", http::Access::user, [&db](http::Request& req) {
    return http::Reply(db.read([&](store::Conn& c) { return read_settings(c, req.user()); }));
  });

  // Changes only the keys it is given; the whole change is refused when one of them is wrong.
  router.post("/api/me/settings", http::Access::user, [&db](http::Request& req) {
    json body = req.body();
    check(body);
    return http::Reply(db.write([&](store::Conn& c) { return write_settings(c, req.user(), body); }));
  });
}

}  // namespace qlet::service
