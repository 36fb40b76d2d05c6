#include "platform/gtk/web_pages.h"

#include <libsoup/soup.h>

#include <cstdlib>

#include "platform/gtk/downloads.h"
#include "platform/gtk/embedded_files.h"
#include "platform/gtk/main_thread.h"
#include "platform/xdg.h"

namespace qlet::gtk {

namespace {

constexpr const char* kScheme = "quillet";
constexpr const char* kBridgeWorld = "qlet-bridge";
constexpr const char* kHandlerName = "qletHost";
constexpr std::string_view kInjectedPrefix = "__inject/";
constexpr std::string_view kIconPrefix = "__icon/";

WebKitWebsiteDataManager* data_manager(const std::string& identifier) {
  auto data = platform::xdg_base_dir("XDG_DATA_HOME", ".local/share");
  auto cache = platform::xdg_base_dir("XDG_CACHE_HOME", ".cache");
  // Without a home there is nowhere to keep the pages' storage.
  if (!data || !cache) return webkit_website_data_manager_new_ephemeral();
  std::string data_dir = (*data / identifier).string();
  std::string cache_dir = (*cache / identifier).string();
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                         cache_dir.c_str(), nullptr);
}

void fail_request(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A page saving its own data (an export): a download, never a navigation.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && is_page_blob_uri(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // New windows are never opened; frames and the page itself stay on the
  // embedded origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !uri || !is_page_uri(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void reload_after_crash(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  webkit_web_view_reload(view);
}

}  // namespace

std::string page_uri(const std::string& page) { return std::string(kPageOrigin) + "/" + page; }

bool is_page_uri(const std::string& uri) { return uri.starts_with(std::string(kPageOrigin) + "/"); }

platform::Result<std::unique_ptr<WebPages>> WebPages::create(const std::string& identifier,
                                                             const std::string& content_security_policy,
                                                             MessageHandler on_message) {
  using R = platform::Result<std::unique_ptr<WebPages>>;
  const EmbeddedFile* page = find_embedded("__inject/page.js");
  const EmbeddedFile* world = find_embedded("__inject/world.js");
  if (!page || !world) return R::failure("the bridge scripts are not embedded");
  if (!find_embedded("index.html")) return R::failure("the page is not embedded");
  std::unique_ptr<WebPages> pages(new WebPages(content_security_policy, std::string(page->data),
                                               std::string(world->data), std::move(on_message)));
  WebKitWebsiteDataManager* manager = data_manager(identifier);
  pages->context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(pages->context_, kScheme, serve, pages.get(), nullptr);
  return R::success(std::move(pages));
}

WebPages::WebPages(std::string csp, std::string page_script, std::string world_script, MessageHandler on_message)
    : csp_(std::move(csp)),
      page_script_(std::move(page_script)),
      world_script_(std::move(world_script)),
      on_message_(std::move(on_message)),
      settings_(webkit_settings_new()) {
  // Page console output helps when a desktop test fails; users never see it.
  if (std::getenv("QLET_TEST_HOOKS")) webkit_settings_set_enable_write_console_messages_to_stdout(settings_, TRUE);
  // What our pages draw needs no compositor: backdrop blur, the one thing
  // that would, belongs to the page's narrow layout, which the main window's
  // minimum width keeps off screen. Composited, the pages cost a GL context,
  // its textures and a compositing pass for every frame (40-50 MiB and most
  // of a CPU-second at start where GL is rendered in software, as on
  // machines without a usable GPU) and look the same. Painted without it,
  // everything is drawn on the CPU and overflow areas scroll on the page's
  // main thread.
  webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

WebPages::~WebPages() {
  for (auto& [manager, label] : labels_) {
    g_signal_handlers_disconnect_by_data(manager, this);
    g_object_unref(manager);
  }
  g_object_unref(settings_);
  if (context_) g_object_unref(context_);
}

void WebPages::serve(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<WebPages*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return fail_request(request, "malformed address");
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  if (host != "localhost") return fail_request(request, "unknown host");
  while (path.starts_with("/")) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const EmbeddedFile* file =
      path.starts_with(kInjectedPrefix) || path.starts_with(kIconPrefix) ? nullptr : find_embedded(path);
  if (!file) return fail_request(request, "not found: " + path);

  GInputStream* stream = g_memory_input_stream_new_from_data(file->data.data(), static_cast<gssize>(file->data.size()),
                                                             nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->data.size()));
  std::string mime(file->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", self->csp_.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void WebPages::on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<WebPages*>(data);
  auto label = self->labels_.find(manager);
  if (label == self->labels_.end()) return;
  // The handler exists only in the bridge world of the top frame; the page
  // itself must still be ours.
  const char* current = webkit_web_view_get_uri(self->view(label->second));
  if (!current || !is_page_uri(current)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string json = text;
  g_free(text);
  self->on_message_(label->second, json);
}

WebKitWebView* WebPages::create_view(const std::string& label) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* page_script =
      webkit_user_script_new(page_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  WebKitUserScript* world_script =
      webkit_user_script_new_for_world(world_script_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, world_script);
  webkit_user_content_manager_add_script(manager, page_script);
  webkit_user_script_unref(page_script);
  webkit_user_script_unref(world_script);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName, kBridgeWorld);
  g_signal_connect(manager, (std::string("script-message-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_script_message), this);
  labels_[manager] = label;

  // Views after the first are related to it: one web process, so both pages
  // see one coherent local storage.
  auto* view = WEBKIT_WEB_VIEW(
      views_.empty()
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_, "user-content-manager",
                         manager, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", views_.begin()->second, "settings", settings_,
                         "user-content-manager", manager, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(deny_permission), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(reload_after_crash), nullptr);
  views_[label] = view;
  return view;
}

void WebPages::take_downloads(
    std::function<std::optional<std::filesystem::path>(const std::string&, const std::string&)> destination,
    std::function<void(const std::string&, const platform::DownloadOutcome&)> finished) {
  gtk::take_downloads(context_, {.label_of =
                                     [this](WebKitWebView* v) {
                                       for (const auto& [label, view] : views_)
                                         if (view == v) return label;
                                       return std::string();
                                     },
                                 .destination = std::move(destination),
                                 .finished = std::move(finished)});
}

WebKitWebView* WebPages::view(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second;
}

void WebPages::post_to(const std::string& label, const std::string& json) {
  // The text is JSON, so it is a valid script expression as it stands.
  std::string script = "globalThis.__qletDeliver && __qletDeliver(" + json + ");";
  post_to_main([this, label, script] {
    if (WebKitWebView* target = view(label)) {
      webkit_web_view_evaluate_javascript(target, script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr,
                                          nullptr);
    }
  });
}

void WebPages::post_to_all(const std::string& json) {
  for (const auto& [label, view] : views_) post_to(label, json);
}

}  // namespace qlet::gtk
