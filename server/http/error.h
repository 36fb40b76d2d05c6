// A refusal with an HTTP status and the user-facing text sent as {error}.
#pragma once

#include <stdexcept>
#include <string>

namespace qlet::http {

class Error : public std::runtime_error {
 public:
  Error(int status, const std::string& message, bool need_verify = false)
      : std::runtime_error(message), status_(status), need_verify_(need_verify) {}
  int status() const { return status_; }
  bool need_verify() const { return need_verify_; }

 private:
  int status_;
  bool need_verify_;
};

// Common refusals, so the same situation always reads the same.
[[noreturn]] inline void bad_request(const std::string& message) { throw Error(400, message); }
[[noreturn]] inline void not_found(const std::string& message) { throw Error(404, message); }
[[noreturn]] inline void unprocessable(const std::string& message) { throw Error(422, message); }

}  // namespace qlet::http
