// Reading members of a JSON request body.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "http/error.h"

namespace qlet::service {

// A string member; absent or null reads as empty, any other type is a 400.
inline std::string body_string(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || body[key].is_null()) return {};
  if (!body[key].is_string()) http::bad_request(std::string(key) + " 格式不对");
  return body[key].get<std::string>();
}

}  // namespace qlet::service
