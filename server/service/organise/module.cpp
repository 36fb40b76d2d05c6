// The organising engine as a service module: its tables, routes and
// collections, and the processor that organises every accepted capture.
#include <memory>

#include "service/clock.h"
#include "service/organise/module.h"
#include "service/organise/pipeline.h"
#include "service/organise/routes.h"
#include "service/organise/schema.h"
#include "service/organise/worker.h"

namespace qlet::organise {

namespace {

constexpr int kAttempts = 3;
constexpr int64_t kRetryMs = 2000;

class OrganiseModule final : public service::Module, public service::FragmentProcessor {
 public:
  std::vector<store::Migration> migrations() const override { return organise::migrations(); }

  void attach(service::Services& services, http::Router& router) override {
    services_ = &services;
    pipeline_ = std::make_unique<Pipeline>(services.db, services.fragments);
    addFragmentRoutes(router, services);
    addCollectionRoutes(router, services);
    requeue();
  }

  service::FragmentProcessor* processor() override { return this; }

  void stop() override {
    if (worker_) worker_->stop();
  }

  void accepted(const std::string& user, const std::string& id) override {
    scheduleOrganise(user, id, service::now_ms() + options().process_delay_ms, 1);
  }

  void deleted(const std::string& user, const std::string&) override {
    worker_->schedule(service::now_ms(), [this, user] { pipeline_->refresh(user, service::now_ms()); });
  }

 private:
  const service::Options& options() const { return services_->options; }

  void scheduleOrganise(const std::string& user, const std::string& id, int64_t due, int attempt) {
    worker_->schedule(due, [this, user, id, attempt] {
      try {
        if (pipeline_->organise(user, id, service::now_ms()))
          scheduleDeep(user, id, service::now_ms() + options().deep_delay_ms);
      } catch (...) {
        // Busy or full database: try again shortly; a restart picks up the rest.
        if (attempt >= kAttempts) throw;
        scheduleOrganise(user, id, service::now_ms() + kRetryMs * attempt, attempt + 1);
      }
    });
  }

  void scheduleDeep(const std::string& user, const std::string& id, int64_t due) {
    worker_->schedule(due, [this, user, id] { pipeline_->deepen(user, id, service::now_ms()); });
  }

  // Work that a stop interrupted: captures still processing, readings not yet deepened.
  void requeue() {
    struct Pending {
      std::string user, id;
      int64_t capturedMs;
      bool deep;
    };
    auto pending = services_->db.read([](store::Conn& c) {
      std::vector<Pending> out;
      auto s = c.query(
          "SELECT user_id, id, captured_ms, state = 'ready' FROM fragments "
          "WHERE state = 'processing' OR (state = 'ready' AND json_extract(derived, '$.deep') IS NULL "
          "AND json_extract(derived, '$.modelVersion') IS NOT NULL) ORDER BY captured_ms");
      while (s.next()) out.push_back({s.text(0), s.text(1), s.integer(2), s.integer(3) != 0});
      return out;
    });
    int64_t now = service::now_ms();
    // Deletions whose upkeep a stop cut short: topics learn of them now.
    auto users = services_->db.read([](store::Conn& c) {
      std::vector<std::string> out;
      auto s = c.query("SELECT DISTINCT user_id FROM org_topics");
      while (s.next()) out.push_back(s.text(0));
      return out;
    });
    for (const auto& user : users) worker_->schedule(now, [this, user] { pipeline_->refresh(user, service::now_ms()); });
    for (const auto& p : pending) {
      if (p.deep)
        scheduleDeep(p.user, p.id, now + options().deep_delay_ms);
      else
        scheduleOrganise(p.user, p.id, std::max(now, p.capturedMs + options().process_delay_ms), 1);
    }
  }

  service::Services* services_ = nullptr;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
};

}  // namespace

}  // namespace qlet::organise

namespace qlet::service {

std::unique_ptr<Module> make_organise_module() { return std::make_unique<organise::OrganiseModule>(); }

}  // namespace qlet::service
