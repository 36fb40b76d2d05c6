// The organising engine as a service module: its tables, routes and
// collections, and the processor that organises every accepted capture.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "service/clock.h"
#include "service/organise/module.h"
#include "service/organise/pipeline.h"
#include "service/organise/routes.h"
#include "service/organise/schema.h"
#include "service/organise/worker.h"

namespace qlet::organise {

namespace {

constexpr int kAttempts = 3;
// Captures queued behind an organising transaction wait for its commit: a
// few fragments per transaction keep that wait short.
constexpr size_t kBatch = 16;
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

  // Captures wait in `due_`; each one's timer drains everything due by then,
  // so a burst is organised in a few transactions instead of one per capture.
  void scheduleOrganise(const std::string& user, const std::string& id, int64_t due, int attempt) {
    {
      std::lock_guard lock(mu_);
      due_.push_back({{user, id}, due, attempt});
    }
    worker_->schedule(due, [this] { drain(); });
  }

  void drain() {
    std::vector<Due> batch;
    {
      std::lock_guard lock(mu_);
      int64_t now = service::now_ms();
      auto ripe = std::stable_partition(due_.begin(), due_.end(), [&](const Due& d) { return d.at <= now; });
      size_t ripeCount = static_cast<size_t>(ripe - due_.begin());
      size_t n = std::min(ripeCount, kBatch);
      batch.assign(due_.begin(), due_.begin() + static_cast<long>(n));
      due_.erase(due_.begin(), due_.begin() + static_cast<long>(n));
      if (ripeCount > n) worker_->schedule(now, [this] { drain(); });  // more than one batch was ripe
    }
    if (batch.empty()) return;
    std::vector<Pipeline::Item> items;
    for (const auto& d : batch) items.push_back(d.item);
    try {
      int64_t deepAt = service::now_ms() + options().deep_delay_ms;
      for (const auto& done : pipeline_->organise(items, service::now_ms())) scheduleDeep(done.user, done.id, deepAt);
    } catch (const std::exception& e) {
      // Busy or full database: try again shortly; a restart picks up the rest.
      std::fprintf(stderr, "[organise] batch of %zu failed: %s\n", batch.size(), e.what());
      for (const auto& d : batch)
        if (d.attempt < kAttempts)
          scheduleOrganise(d.item.user, d.item.id, service::now_ms() + kRetryMs * d.attempt, d.attempt + 1);
    }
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

  struct Due {
    Pipeline::Item item;
    int64_t at;
    int attempt;
  };

  service::Services* services_ = nullptr;
  std::mutex mu_;
  std::vector<Due> due_;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
};

}  // namespace

}  // namespace qlet::organise

namespace qlet::service {

std::unique_ptr<Module> make_organise_module() { return std::make_unique<organise::OrganiseModule>(); }

}  // namespace qlet::service
