// The whole service: the database, the core routes, the modules and the
// background upkeep, ready to be served.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http/router.h"
#include "service/captcha.h"
#include "service/codes.h"
#include "service/dev_writer.h"
#include "service/faults.h"
#include "service/fragments.h"
#include "service/media.h"
#include "service/module.h"

namespace qlet::service {

struct AppOptions {
  Options service;
  // A postgresql:// address; the SQLite file under the data directory when none.
  std::optional<std::string> database;
  std::optional<std::string> dev_codes_file;  // with --dev; default DATA/dev-codes.jsonl
  std::optional<std::string> captcha_app_id;
  // The newest client build, announced by /api/app-version; this build's time when unknown.
  std::optional<std::string> client_built_at;
};

class App {
 public:
  // Opens (or creates) the data under options.service.data_dir and runs the migrations.
  App(AppOptions options, std::vector<std::unique_ptr<Module>> modules);
  ~App();

  http::Router& router() { return router_; }
  MediaStore& media() { return *media_; }
  // Injected faults; only in development mode.
  Faults* faults() { return faults_.get(); }
  void stop();

 private:
  class Dispatch;
  void upkeep();

  AppOptions options_;
  std::vector<std::unique_ptr<Module>> modules_;
  std::unique_ptr<store::Database> db_;
  std::unique_ptr<MediaStore> media_;
  std::unique_ptr<Fragments> fragments_;
  Collections collections_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Codes> codes_;
  std::unique_ptr<Captcha> captcha_;
  std::unique_ptr<Dispatch> dispatch_;
  std::unique_ptr<Faults> faults_;
  std::unique_ptr<WriterHold> writer_hold_;
  http::Router router_;

  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::thread upkeep_;
};

// The builder's local time in the client's build-stamp form, YYYY-MM-DD HH:mm.
std::string built_at();

}  // namespace qlet::service
