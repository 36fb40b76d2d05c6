// Development only: make the next N requests to one method and path fail
// with a chosen status, to exercise the client's failure handling.
// POST /dev/faults {method, path, status, times, error?}
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "http/router.h"

namespace qlet::service {

class Faults {
 public:
  std::optional<http::Reply> take(const httplib::Request& req);
  void add_routes(http::Router& router);

 private:
  struct Fault {
    int status;
    int times;
    std::string error;
  };
  std::mutex mu_;
  std::map<std::string, Fault> faults_;  // "METHOD path" → fault
};

}  // namespace qlet::service
