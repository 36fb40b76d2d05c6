// The organising engine as a service module: its tables, routes and
// collections, and the processor that organises every accepted capture.
#include <algorithm>
#include <atomic>
#include <limits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "repositories/fragments.h"
#include "repositories/work_queue.h"
#include "service/clock.h"
#include "service/organise/delivery.h"
#include "service/organise/module.h"
#include "service/organise/pipeline.h"
#include "service/organise/routes.h"
#include "service/organise/schema.h"
#include "service/organise/worker.h"

namespace qlet::organise {

namespace {

// Fragments per organising transaction: each commit is an fsync and each
// batch reads its users' tags and recent fragments once, so larger batches
// organise faster; captures queued behind the transaction wait for it, so it
// must stay short (one background transaction at a time takes turns with the
// captures' batches).
constexpr int64_t kBatch = 32;
// How long a count of the queued work is trusted before it is read again;
// this instance's own new captures are added to it meanwhile.
constexpr int64_t kBacklogRecountMs = 250;
constexpr int kBusyRetryAfterSeconds = 5;
constexpr int64_t kRetryMs = 2000;
constexpr int64_t kMaxRetryMs = 60'000;
// An instance that claimed work and died leaves it to the others after this.
constexpr int64_t kLeaseMs = 30'000;
// How often an instance sharing its database looks for work another one
// queued and can no longer do; alone, it wakes only when its own work is due.
constexpr int64_t kSharedPollMs = 1000;
constexpr int64_t kAlonePollMs = 60'000;

constexpr const char* kOrganise = "organise";
constexpr const char* kDeep = "deep";
constexpr const char* kRefresh = "refresh";
// What a round claims of each step (organising first, deepening second).
const std::vector<std::pair<const char*, int64_t>> kSteps = {{kOrganise, kBatch}, {kDeep, kBatch}, {kRefresh, 1}};

// Organising gives way to captures and the users' own changes.
constexpr auto kBackground = store::Database::Priority::background;

class OrganiseModule final : public service::Module, public service::FragmentProcessor {
 public:
  std::vector<store::Migration> migrations() const override { return organise::migrations(); }

  void attach(service::Services& services, http::Router& router) override {
    services_ = &services;
    pipeline_ = std::make_unique<Pipeline>(services.db, services.fragments);
    add_fragment_routes(router, services);
    add_collection_routes(router, services);
    requeue();
    wake(service::now_ms());
    deliverer_ = std::make_unique<delivery::Deliverer>(services);
  }

  service::FragmentProcessor* processor() override { return this; }

  void stop() override {
    if (deliverer_) deliverer_->stop();
    if (worker_) worker_->stop();
  }

  void queue_accepted(store::Conn& c, const std::string& user, const std::string& id) override {
    repo::work_queue::add(c, user, kOrganise, id, service::now_ms() + options().process_delay_ms);
  }
  void queue_deleted(store::Conn& c, const std::string& user, const std::string&) override {
    repo::work_queue::add(c, user, kRefresh, "", service::now_ms());
  }
  void accepted(const std::string&, const std::string&) override {
    backlog_ += 1;
    wake(service::now_ms() + options().process_delay_ms);
  }
  int retry_after_seconds() override {
    const int64_t now = service::now_ms();
    if (int64_t at = counted_ms_; now - at >= kBacklogRecountMs || now < at) {
      counted_ms_ = now;
      backlog_ = db().read([](store::Conn& c) {
        return repo::work_queue::count(c, kOrganise) + repo::work_queue::count(c, kDeep);
      });
    }
    return backlog_ >= options().organise_backlog ? kBusyRetryAfterSeconds : 0;
  }
  void deleted(const std::string&, const std::string&) override { wake(service::now_ms()); }

 private:
  using Item = repo::work_queue::Item;
  const service::Options& options() const { return services_->options; }
  store::Database& db() { return services_->db; }

  // Runs a round of work at `at`, unless one is due sooner already.
  void wake(int64_t at) {
    {
      std::lock_guard lock(mu_);
      if (at >= next_round_) return;
      next_round_ = at;
    }
    worker_->schedule(at, [this] { round(); });
  }

  // Claims and does everything due, then sleeps until the next item falls due
  // (or, over a shared database, until it is time to look again).
  void round() {
    {
      std::lock_guard lock(mu_);
      next_round_ = std::numeric_limits<int64_t>::max();
    }
    try {
      // A shutdown leaves the rest of a backlog to the next start.
      while (!worker_->stopping() && steps() > 0) {
      }
      release_next();
      const int64_t now = service::now_ms();
      int64_t next = now + (db().shared() ? kSharedPollMs : kAlonePollMs);
      if (auto due = db().read([](store::Conn& c) { return repo::work_queue::next_due(c); }))
        next = std::min(next, std::max(*due, now));
      wake(next);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[organise] round failed: %s\n", e.what());
      wake(service::now_ms() + kRetryMs);
    }
  }

  // A batch of each step (organise, deep, refresh), claimed in one
  // transaction.
  using Batches = std::vector<std::vector<Item>>;
  static Batches claim(store::Conn& c) {
    const int64_t now = service::now_ms();
    Batches out;
    for (const auto& [name, limit] : kSteps) out.push_back(repo::work_queue::claim(c, name, now, kLeaseMs, limit));
    return out;
  }

  // One round: a batch of each step, organising and deepening in one write
  // where they can. The round's first write claims the next round's batches
  // too (a claim of its own was a turn at the writer, and a commit, that the
  // work waited for). Returns how many items it did.
  size_t steps() {
    Batches batches = next_ ? std::move(*next_) : db().write([](store::Conn& c) { return claim(c); }, kBackground);
    next_.reset();
    size_t claimed = 0, from = 0;
    if (together(batches[0], batches[1])) {
      claimed = batches[0].size() + batches[1].size();
      from = 2;
    }
    for (size_t i = from; i < kSteps.size(); ++i) {
      if (batches[i].empty()) continue;
      step(kSteps[i].first, batches[i], claimed == 0);
      claimed += batches[i].size();
    }
    return claimed;
  }

  // Claimed for a round that will not run (the service stops): anyone's again at once.
  void release_next() {
    if (!next_) return;
    Batches batches = std::move(*next_);
    next_.reset();
    db().write(
        [&](store::Conn& c) {
          for (const auto& batch : batches)
            for (const auto& item : batch) repo::work_queue::retry(c, item, service::now_ms());
        },
        kBackground);
  }

  // Users in one order everywhere: two instances' batches then take the
  // users' rows in the same order and never wait for each other in a circle.
  static void by_user(std::vector<Item>& batch) {
    std::stable_sort(batch.begin(), batch.end(), [](const Item& a, const Item& b) { return a.user_id < b.user_id; });
  }

  // Organising and deepening in one transaction, claiming the next round's
  // batches too; false, with nothing written, when either is empty, the
  // database is shared (the two batches' users would be taken in two orders,
  // and other instances' transactions could wait on them in a circle) or the
  // write failed (each is then tried alone, so one that keeps failing does
  // not hold back the other).
  bool together(std::vector<Item>& organise, std::vector<Item>& deep) {
    if (organise.empty() || deep.empty() || db().shared()) return false;
    by_user(organise);
    by_user(deep);
    std::optional<Batches> claimed;
    try {
      pipeline_->organise_and_deepen(items(organise), items(deep), service::now_ms(), [&](store::Conn& c) {
        finish(c, kOrganise, organise);
        finish(c, kDeep, deep);
        claimed = claim(c);
      });
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[organise] organising %zu with %zu deeper readings failed, each tried alone: %s\n",
                   organise.size(), deep.size(), e.what());
      return false;
    }
    next_ = std::move(claimed);
    return true;
  }

  void step(const char* name, std::vector<Item>& batch, bool claim_next) {
    by_user(batch);
    // Kept only once the write that claimed them has committed (a store that
    // runs a job again after a conflict claims again).
    std::optional<Batches> claimed;
    try {
      do_step(name, batch, [&](store::Conn& c) {
        if (claim_next) claimed = claim(c);
      });
      if (claimed) next_ = std::move(claimed);
    } catch (const std::exception& e) {
      // Busy or full database: the batch is tried again later, by whichever instance comes first.
      std::fprintf(stderr, "[organise] %s of %zu failed: %s\n", name, batch.size(), e.what());
      db().write(
          [&](store::Conn& c) {
            for (const auto& item : batch)
              repo::work_queue::retry(c, item, service::now_ms() + std::min(kMaxRetryMs, kRetryMs * item.attempts));
          },
          kBackground);
    }
  }

  // `also` joins the step's first write transaction.
  void do_step(const std::string& name, const std::vector<Item>& batch, const Pipeline::Also& also) {
    const int64_t now = service::now_ms();
    auto done = [&](store::Conn& c) {
      finish(c, name, batch);
      also(c);
    };
    if (name == kRefresh) {
      for (const auto& item : batch) pipeline_->refresh(item.user_id, now, [&](store::Conn& c) {
        repo::work_queue::complete(c, item);
        if (&item == &batch.front()) also(c);
      });
    } else if (name == kDeep) {
      pipeline_->deepen(items(batch), now, done);
    } else {
      pipeline_->organise(items(batch), now, done);
    }
  }

  // The queue's bookkeeping, which commits with the work itself.
  void finish(store::Conn& c, const std::string& name, const std::vector<Item>& batch) {
    for (const auto& item : batch) {
      repo::work_queue::complete(c, item);
      // Organised here or, before a claim ran out, by an instance that died after its commit.
      if (name == kOrganise &&
          repo::fragments::state(c, item.user_id, item.fragment_id).value_or("processing") != "processing")
        repo::work_queue::add_if_absent(c, item.user_id, kDeep, item.fragment_id,
                                        service::now_ms() + options().deep_delay_ms);
    }
  }

  static std::vector<Pipeline::Item> items(const std::vector<Item>& batch) {
    std::vector<Pipeline::Item> out;
    for (const auto& d : batch) out.push_back({d.user_id, d.fragment_id});
    return out;
  }

  // Work from before the queue was kept in the database, or given up on:
  // captures still processing and readings not yet deepened.
  void requeue() {
    struct Pending {
      std::string user, id;
      int64_t captured_ms;
      bool deep;
    };
    auto pending = db().read([](store::Conn& c) {
      std::vector<Pending> out;
      auto s = c.query(
          "SELECT user_id, id, captured_ms, state = 'ready' FROM fragments "
          "WHERE state = 'processing' OR (state = 'ready' AND json_extract(derived, '$.deep') IS NULL "
          "AND json_extract(derived, '$.modelVersion') IS NOT NULL) ORDER BY captured_ms");
      while (s.next()) out.push_back({s.text(0), s.text(1), s.integer(2), s.integer(3) != 0});
      return out;
    });
    const int64_t now = service::now_ms();
    db().write(
        [&](store::Conn& c) {
          for (const auto& p : pending) {
            if (p.deep)
              repo::work_queue::add_if_absent(c, p.user, kDeep, p.id, now + options().deep_delay_ms);
            else
              repo::work_queue::add_if_absent(c, p.user, kOrganise, p.id,
                                              std::max(now, p.captured_ms + options().process_delay_ms));
          }
        },
        kBackground);
  }

  service::Services* services_ = nullptr;
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<delivery::Deliverer> deliverer_;
  std::mutex mu_;
  int64_t next_round_ = std::numeric_limits<int64_t>::max();
  // Organising and deep readings queued, as last counted plus this instance's captures since.
  std::atomic<int64_t> backlog_{0}, counted_ms_{0};
  // The next round's batches, claimed by the last round's first write (worker thread only).
  std::optional<Batches> next_;
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
};

}  // namespace

}  // namespace qlet::organise

namespace qlet::service {

std::unique_ptr<Module> make_organise_module() { return std::make_unique<organise::OrganiseModule>(); }

}  // namespace qlet::service
