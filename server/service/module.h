// How the service's parts plug together. A module brings its migrations,
// routes, collections for delta sync and, for the organising engine, the
// processor that works on every accepted capture.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/router.h"
#include "service/collections.h"
#include "store/db.h"
#include "store/migrate.h"

namespace qlet::service {

using nlohmann::json;
class Fragments;

struct Options {
  bool dev = false;
  int process_delay_ms = 1500;  // organising starts this long after a capture
  int deep_delay_ms = 6000;     // the deeper reading follows this long after that
  // Organising work queued (due or not) past which new captures are refused
  // with 503 and Retry-After until the processor has caught up.
  int organise_backlog = 20000;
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
  // Inside the transaction that stores or removes the fragment: work queued
  // in the database here commits with it, so no instance dying right after
  // the commit loses it.
  virtual void queue_accepted(store::Conn&, const std::string& /*user_id*/, const std::string& /*fragment_id*/) {}
  virtual void queue_deleted(store::Conn&, const std::string& /*user_id*/, const std::string& /*fragment_id*/) {}
  // Seconds a new capture should wait before it is sent again, when the
  // processor is too far behind to take more; 0 takes it.
  virtual int retry_after_seconds() { return 0; }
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
