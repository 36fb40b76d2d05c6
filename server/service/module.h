// How the service's parts plug together. A module brings its migrations,
// routes, collections for delta sync and, for the organising engine, the
// processor that works on every accepted capture.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/router.h"
#include "store/db.h"
#include "store/migrate.h"

namespace qlet::service {

using nlohmann::json;
class Fragments;

struct Options {
  bool dev = false;
  int process_delay_ms = 1500;  // organising starts this long after a capture
  int deep_delay_ms = 6000;     // the deeper reading follows this long after that
  std::string data_dir;
};

// Receives fragments after the transaction that stored or removed them has
// committed. Calls come from request threads and must return quickly: the
// processor queues the work and does it on its own threads.
class FragmentProcessor {
 public:
  virtual ~FragmentProcessor() = default;
  virtual void accepted(const std::string& user_id, const std::string& fragment_id) = 0;
  virtual void deleted(const std::string& user_id, const std::string& fragment_id) = 0;
};

// The collections delta sync sends under `colls`, by wire name ("topics",
// "folders", "entities", "digests", "insights", "usage", "memos"). Each
// builder returns the whole collection for one user, read on `conn`.
class Collections {
 public:
  using Builder = std::function<json(store::Conn& conn, const std::string& user_id)>;
  void provide(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
  bool has(const std::string& name) const { return builders_.count(name) > 0; }
  json build(store::Conn& conn, const std::string& user_id, const std::string& name) const {
    return builders_.at(name)(conn, user_id);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& [n, b] : builders_) out.push_back(n);
    return out;
  }

 private:
  std::map<std::string, Builder> builders_;
};

// What a module gets to work with once the database is open.
struct Services {
  store::Database& db;
  Fragments& fragments;
  Collections& collections;
  const Options& options;
};

class Module {
 public:
  virtual ~Module() = default;
  virtual std::vector<store::Migration> migrations() const { return {}; }
  // Registers routes and collections; called once, before serving.
  virtual void attach(Services& services, http::Router& router) = 0;
  virtual FragmentProcessor* processor() { return nullptr; }
  // Finishes or abandons queued work; called at shutdown before the database closes.
  virtual void stop() {}
};

}  // namespace qlet::service
