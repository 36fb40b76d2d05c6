// The pages: one WebKitWebContext serving the embedded files on the quillet
// scheme, the web views (related, so one web process holds both pages), the
// bridge scripts and the page side of the bridge's transport.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "platform/shell.h"

namespace qlet::gtk {

inline constexpr const char* kPageOrigin = "quillet://localhost";

class WebPages : public platform::Pages {
 public:
  using MessageHandler = std::function<void(const std::string& label, const std::string& json)>;

  // Fails when the embedded bridge scripts are missing.
  static platform::Result<std::unique_ptr<WebPages>> create(const std::string& identifier,
                                                            const std::string& content_security_policy,
                                                            MessageHandler on_message);
  ~WebPages() override;

  // A new view for window `label`, empty until it is told to load its page.
  WebKitWebView* create_view(const std::string& label);
  WebKitWebView* view(const std::string& label) const;
  // Saves the pages' downloads where `destination` says and reports their end.
  void take_downloads(std::function<std::optional<std::filesystem::path>(const std::string&, const std::string&)> destination,
                      std::function<void(const std::string&, const platform::DownloadOutcome&)> finished);

  void post_to_all(const std::string& json) override;
  void post_to(const std::string& label, const std::string& json) override;

 private:
  WebPages(std::string csp, std::string page_script, std::string world_script, MessageHandler on_message);
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer self);

  std::string csp_;
  std::string page_script_;
  std::string world_script_;
  MessageHandler on_message_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  std::map<std::string, WebKitWebView*> views_;
  std::map<WebKitUserContentManager*, std::string> labels_;
};

// The address of `page` (e.g. "index.html?capture=1") under the embedded origin.
std::string page_uri(const std::string& page);

// Whether a navigation to `uri` stays on the embedded origin.
bool is_page_uri(const std::string& uri);

}  // namespace qlet::gtk
