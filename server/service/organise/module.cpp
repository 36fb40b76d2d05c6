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
constexpr size_t kBatch = 4;
constexpr int64_t kRetryMs = 2000;

class OrganiseModule final : public service::Module, public service::FragmentProcessor {
 public:
  std::vector<store::Migration> migrations() const override { return organise::migrations(); }

  void attach(service::Services& services, http::Router& router) override {
    services_ = &services;
    pipeline_ = std::make_unique<Pipeline>(services.db, services.fragments);
    add_fragment_routes(router, services);
    add_collection_routes(router, services);
    requeue();
  }

  service::FragmentProcessor* processor() override { return this; }

  void stop() override {
    if (worker_) worker_->stop();
  }

  void accepted(const std::string& user, const std::string& id) override {
    schedule_organise(user, id, service::now_ms() + options().process_delay_ms, 1);
  }

  void deleted(const std::string& user, const std::string&) override {
    worker_->schedule(service::now_ms(), [this, user] { pipeline_->refresh(user, service::now_ms()); });
  }

 private:
  const service::Options& options() const { return services_->options; }

  // Fragments wait in a queue per step; each one's timer drains everything
  // due by then, so a burst is handled in a few transactions, not one per capture.
  void schedule_organise(const std::string& user, const std::string& id, int64_t due, int attempt) {
    organiseDue_.add({{user, id}, due, attempt});
    worker_->schedule(due, [this] { drain_organise(); });
  }

  void schedule_deep(const std::string& user, const std::string& id, int64_t due) {
    deepDue_.add({{user, id}, due, 1});
    worker_->schedule(due, [this] { drain_deep(); });
  }

  void drain_organise() {
    std::vector<Due> batch = ripe(organiseDue_, [this] { drain_organise(); });
    if (batch.empty()) return;
    try {
      int64_t deep_at = service::now_ms() + options().deep_delay_ms;
      for (const auto& done : pipeline_->organise(items(batch), service::now_ms())) schedule_deep(done.user, done.id, deep_at);
    } catch (const std::exception& e) {
      // Busy or full database: try again shortly; a restart picks up the rest.
      std::fprintf(stderr, "[organise] batch of %zu failed: %s\n", batch.size(), e.what());
      for (const auto& d : batch)
        if (d.attempt < kAttempts)
          schedule_organise(d.item.user, d.item.id, service::now_ms() + kRetryMs * d.attempt, d.attempt + 1);
    }
  }

  void drain_deep() {
    std::vector<Due> batch = ripe(deepDue_, [this] { drain_deep(); });
    if (batch.empty()) return;
    try {
      pipeline_->deepen(items(batch), service::now_ms());
    } catch (const std::exception& e) {
      // The readings are queued again at the next start.
      std::fprintf(stderr, "[organise] deeper reading of %zu failed: %s\n", batch.size(), e.what());
    }
  }

  struct Due {
    Pipeline::Item item;
    int64_t at;
    int attempt;
  };
  class DueQueue {
   public:
    void add(Due d) {
      std::lock_guard lock(mu_);
      due_.push_back(std::move(d));
    }
    // Up to `max` entries due by `now`, in the order they came; `more` when others are due too.
    std::vector<Due> take(int64_t now, size_t max, bool& more) {
      std::lock_guard lock(mu_);
      auto end = std::stable_partition(due_.begin(), due_.end(), [&](const Due& d) { return d.at <= now; });
      const size_t n = std::min(static_cast<size_t>(end - due_.begin()), max);
      more = static_cast<size_t>(end - due_.begin()) > n;
      std::vector<Due> out(due_.begin(), due_.begin() + static_cast<long>(n));
      due_.erase(due_.begin(), due_.begin() + static_cast<long>(n));
      return out;
    }

   private:
    std::mutex mu_;
    std::vector<Due> due_;
  };

  // The next batch of `queue`; when more is due, `again` runs right after.
  template <class F>
  std::vector<Due> ripe(DueQueue& queue, F again) {
    bool more = false;
    auto batch = queue.take(service::now_ms(), kBatch, more);
    if (more) worker_->schedule(service::now_ms(), again);
    return batch;
  }

  static std::vector<Pipeline::Item> items(const std::vector<Due>& batch) {
    std::vector<Pipeline::Item> out;
    for (const auto& d : batch) out.push_back(d.item);
    return out;
  }

  // Work that a stop interrupted: captures still processing, readings not yet deepened.
  void requeue() {
    struct Pending {
      std::string user, id;
      int64_t captured_ms;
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
        schedule_deep(p.user, p.id, now + options().deep_delay_ms);
      else
        schedule_organise(p.user, p.id, std::max(now, p.captured_ms + options().process_delay_ms), 1);
    }
  }

  service::Services* services_ = nullptr;
  DueQueue organiseDue_, deepDue_;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
};

}  // namespace

}  // namespace qlet::organise

namespace qlet::service {

std::unique_ptr<Module> make_organise_module() { return std::make_unique<organise::OrganiseModule>(); }

}  // namespace qlet::service
