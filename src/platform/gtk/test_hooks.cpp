#include "platform/gtk/test_hooks.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <vector>

namespace qlet::gtk {

namespace {

struct Eval {
  TestHooks* hooks;
  std::string name;
};

platform::Status window_op(platform::Window& w, const std::string& op) {
  if (op == "show") return w.show();
  if (op == "hide") return w.hide();
  if (op == "focus") return w.focus();
  if (op == "unminimize") return w.unminimize();
  if (op == "stick") return w.set_visible_on_all_workspaces(true);
  if (op == "unstick") return w.set_visible_on_all_workspaces(false);
  return platform::Status::failure("unknown operation '" + op + "'");
}

}  // namespace

std::string TestHooks::dir_from_env() {
  const char* dir = std::getenv("QLET_TEST_HOOKS");
  return dir && dir[0] == '/' ? dir : "";
}

TestHooks::TestHooks(std::string dir, WebPages& pages, std::function<platform::Window*(const std::string&)> window)
    : dir_(std::move(dir)), pages_(pages), window_(std::move(window)) {
  // Watched rather than polled: a poll would wake the host many times a
  // second for as long as it runs, which the benchmarks would count as the
  // host's own work.
  g_mkdir_with_parents(dir_.c_str(), 0700);
  GFile* file = g_file_new_for_path(dir_.c_str());
  monitor_ = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
  g_object_unref(file);
  if (monitor_) g_signal_connect(monitor_, "changed", G_CALLBACK(on_changed), this);
  take_requests();
}

TestHooks::~TestHooks() {
  if (!monitor_) return;
  g_signal_handlers_disconnect_by_data(monitor_, this);
  g_object_unref(monitor_);
}

void TestHooks::on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) {
  // Requests arrive by rename into the directory.
  if (event == G_FILE_MONITOR_EVENT_MOVED_IN || event == G_FILE_MONITOR_EVENT_RENAMED ||
      event == G_FILE_MONITOR_EVENT_CREATED) {
    static_cast<TestHooks*>(data)->take_requests();
  }
}

void TestHooks::take_requests() {
  GDir* dir = g_dir_open(dir_.c_str(), 0, nullptr);
  if (!dir) return;
  std::vector<std::string> requests;
  while (const char* entry = g_dir_read_name(dir)) {
    std::string name = entry;
    if (name.ends_with(".js") || name.ends_with(".op")) requests.push_back(name);
  }
  g_dir_close(dir);
  for (const auto& file : requests) take(file);
}

void TestHooks::answer(const std::string& name, const std::string& ext, const std::string& text) {
  std::string path = dir_ + "/" + name + "." + ext;
  std::string partial = path + ".partial";
  if (g_file_set_contents(partial.c_str(), text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
    g_rename(partial.c_str(), path.c_str());
  }
}

void TestHooks::take(const std::string& file) {
  std::string path = dir_ + "/" + file;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return;
  std::string body(contents, length);
  g_free(contents);
  g_unlink(path.c_str());

  // NAME.LABEL.EXT
  std::string stem = file.substr(0, file.size() - 3);
  auto dot = stem.rfind('.');
  std::string name = dot == std::string::npos ? stem : stem.substr(0, dot);
  std::string label = dot == std::string::npos ? "" : stem.substr(dot + 1);

  if (file.ends_with(".op")) {
    platform::Window* w = window_(label);
    while (!body.empty() && g_ascii_isspace(body.back())) body.pop_back();
    auto status = w ? window_op(*w, body) : platform::Status::failure("no window '" + label + "'");
    answer(name, "out", status.ok() ? "ok" : status.error);
    return;
  }

  WebKitWebView* view = pages_.view(label);
  if (!view) return answer(name, "err", "no page '" + label + "'");
  auto* eval = new Eval{this, name};
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* eval = static_cast<Eval*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          eval->hooks->answer(eval->name, "err", error ? error->message : "failed");
          if (error) g_error_free(error);
        } else {
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          eval->hooks->answer(eval->name, "out", json ? json : "null");
          g_free(json);
          g_object_unref(value);
        }
        delete eval;
      },
      eval);
}

}  // namespace qlet::gtk
