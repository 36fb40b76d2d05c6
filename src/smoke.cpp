#include "smoke.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "capture.h"
#include "log.h"
#include "run_tool.h"

namespace qlet {

void spike_net_probe(const std::string& target) {
  auto run = run_tool({"curl", "-sS", "-m", "8", "-o", "/dev/null", "-w", "%{http_code}", target});
  if (!run.ok()) {
    app_log("[spike] net probe spawn failed: " + run.error);
    return;
  }
  const ToolOutcome& done = *run.value;
  if (done.exit_code == 0) {
    app_log("[spike] net probe: HTTP " + output_text(done.out));
  } else {
    app_log("[spike] net probe curl exit " + std::to_string(done.exit_code) + ": " +
            output_text(done.err));
  }
}

namespace {

void capture_cycle(App& app) {
  using namespace std::chrono_literals;
  std::this_thread::sleep_for(4s);
  app.shell.post([&app] { toggle_capture(app); });
  std::this_thread::sleep_for(3s);
  app.shell.post([&app] { toggle_capture(app); });
  app_log("[spike] capture auto show/hide cycle done");
}

}  // namespace

void spike_boot_probes(App& app) {
  const char* smoke = std::getenv("QLET_SMOKE");
  if (!smoke || std::strcmp(smoke, "1") != 0) return;
  app_log("[smoke] QLET_SMOKE=1 -> boot probes on");
  // A thread that cannot start throws, which ends the process.
  std::thread(spike_net_probe, std::string(QLET_SERVICE_BASE_URL) + "/api/app-version").detach();
  std::thread(capture_cycle, std::ref(app)).detach();
}

}  // namespace qlet
