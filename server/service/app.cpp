#include "service/app.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>

#include "repositories/accounts.h"
#include "repositories/change_log.h"
#include "repositories/fragments.h"
#include "repositories/media.h"
#include "repositories/sessions.h"
#include "service/accounts.h"
#include "service/captures.h"
#include "service/civil.h"
#include "service/clock.h"
#include "service/crypto.h"
#include "service/dev_clock.h"
#include "service/export.h"
#include "service/sessions.h"
#include "service/settings.h"
#include "service/sync.h"
#include "store/schema.h"

namespace qlet::service {
namespace fs = std::filesystem;

namespace {

constexpr auto kUpkeepEvery = std::chrono::hours(1);
// Freed heap memory goes back to the system this often (the allocator keeps
// it between request bursts, see main.cpp).
constexpr auto kTrimEvery = std::chrono::seconds(10);
// Clients that have not synced for this long get a reset instead of a delta.
constexpr int64_t kTombstoneAgeMs = 180 * civil::kDay;
// A capture's images are uploaded before it is sent; an outbox may hold it for days.
constexpr int64_t kUnattachedMediaMs = 30 * civil::kDay;

std::vector<store::Migration> all_migrations(const std::vector<std::unique_ptr<Module>>& modules) {
  auto out = store::core_migrations();
  for (const auto& m : modules)
    for (auto& mig : m->migrations()) {
      if (mig.version < 100) throw std::logic_error("module migrations are numbered from 100");
      out.push_back(std::move(mig));
    }
  return out;
}

}  // namespace

// Hands every accepted or deleted fragment to each module's processor.
class App::Dispatch : public FragmentProcessor {
 public:
  void add(FragmentProcessor* p) { processors_.push_back(p); }
  void accepted(const std::string& user, const std::string& id) override {
    for (auto* p : processors_) p->accepted(user, id);
  }
  void deleted(const std::string& user, const std::string& id) override {
    for (auto* p : processors_) p->deleted(user, id);
  }
  void queue_accepted(store::Conn& c, const std::string& user, const std::string& id) override {
    for (auto* p : processors_) p->queue_accepted(c, user, id);
  }
  void queue_deleted(store::Conn& c, const std::string& user, const std::string& id) override {
    for (auto* p : processors_) p->queue_deleted(c, user, id);
  }
  int retry_after_seconds() override {
    int most = 0;
    for (auto* p : processors_) most = std::max(most, p->retry_after_seconds());
    return most;
  }

 private:
  std::vector<FragmentProcessor*> processors_;
};

std::string built_at() {
  // __DATE__ is "Mmm dd yyyy", __TIME__ "hh:mm:ss", both local to the build.
  static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::string date = __DATE__, time = __TIME__;
  const int month = static_cast<int>(std::string(months).find(date.substr(0, 3)) / 3) + 1;
  std::string day = date.substr(4, 2);
  if (day[0] == ' ') day[0] = '0';
  return date.substr(7, 4) + "-" + (month < 10 ? "0" : "") + std::to_string(month) + "-" + day + " " +
         time.substr(0, 5);
}

App::App(AppOptions options, std::vector<std::unique_ptr<Module>> modules)
    : options_(std::move(options)), modules_(std::move(modules)) {
  init_crypto();
  const fs::path data = options_.service.data_dir;
  db_ = store::open_database(options_.database.value_or((data / "quillet.db").string()), all_migrations(modules_));
  db_->write([](store::Conn& c) {
    // Fragments stored before documents were kept get theirs now.
    for (const auto& id : repo::fragments::ids_without_document(c)) repo::fragments::refresh_document(c, id);
  });
  media_ = std::make_unique<MediaStore>(data);
  fragments_ = std::make_unique<Fragments>(*media_);
  services_ = std::make_unique<Services>(Services{*db_, *fragments_, collections_, options_.service});

  std::unique_ptr<CodeDelivery> delivery;
  if (options_.service.dev)
    delivery = std::make_unique<DevCodeFile>(options_.dev_codes_file.value_or((data / "dev-codes.jsonl").string()));
  codes_ = std::make_unique<Codes>(*db_, std::move(delivery), load_or_create_secret(data / "codes.key"));
  captcha_ = std::make_unique<Captcha>(options_.captcha_app_id);
  dispatch_ = std::make_unique<Dispatch>();

  router_.set_authenticator(Authenticator(*db_));
  router_.get("/api/app-version", http::Access::open, [stamp = options_.client_built_at.value_or(built_at())](
                                                           http::Request&) { return http::Reply(json{{"builtAt", stamp}}); });
  captcha_->add_routes(router_);
  add_auth_routes(router_, *services_, *codes_, *captcha_);
  add_me_routes(router_, *services_, *codes_);
  add_export_routes(router_, *services_);
  add_settings_routes(router_, *services_);
  add_sync_routes(router_, *services_);
  add_capture_routes(router_, *services_, *media_, *dispatch_);
  media_->add_routes(router_, *db_);
  if (options_.service.dev) {
    faults_ = std::make_unique<Faults>();
    faults_->add_routes(router_);
    add_dev_clock_routes(router_);
    writer_hold_ = std::make_unique<WriterHold>(*db_);
    writer_hold_->add_routes(router_);
  }
  for (auto& m : modules_) {
    m->attach(*services_, router_);
    if (auto* p = m->processor()) dispatch_->add(p);
  }

  upkeep_ = std::thread([this] { upkeep(); });
}

App::~App() { stop(); }

void App::stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  cv_.notify_all();
  if (upkeep_.joinable()) upkeep_.join();
  for (auto& m : modules_) m->stop();
}

void App::upkeep() {
  std::unique_lock lock(mu_);
  auto next_upkeep = std::chrono::steady_clock::now();
  while (!stopping_) {
    lock.unlock();
    malloc_trim(0);
    if (std::chrono::steady_clock::now() < next_upkeep) {
      lock.lock();
      cv_.wait_for(lock, kTrimEvery, [this] { return stopping_; });
      continue;
    }
    next_upkeep = std::chrono::steady_clock::now() + kUpkeepEvery;
    try {
      purge_deleted_accounts(*db_, *media_);
      auto unattached = db_->write([](store::Conn& c) {
        const int64_t now = now_ms();
        repo::change_log::prune_tombstones(c, now - kTombstoneAgeMs);
        repo::sessions::close_idle(c, now - kSessionIdleMs);
        repo::accounts::forget_password_failures_before(c, now - civil::kDay);
        // Images uploaded for a capture that never came.
        return repo::media::remove_unattached(c, civil::iso_utc(now - kUnattachedMediaMs));
      });
      for (const auto& id : unattached) media_->remove_file(id);
    } catch (const std::exception&) {
      // Upkeep is retried at the next round; serving goes on regardless.
    }
    lock.lock();
    cv_.wait_for(lock, kTrimEvery, [this] { return stopping_; });
  }
}

}  // namespace qlet::service
