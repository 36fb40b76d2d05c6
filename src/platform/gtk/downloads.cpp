#include "platform/gtk/downloads.h"

#include "platform/gtk/web_pages.h"

namespace qlet::gtk {

namespace {

struct Running {
  DownloadHandlers* handlers;
  std::string label;
  std::filesystem::path path;
  std::string error;
};

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* run = static_cast<Running*>(data);
  auto path = run->handlers->destination ? run->handlers->destination(run->label, suggested ? suggested : "")
                                         : std::nullopt;
  if (!path) {
    run->error = "没有可以保存的下载文件夹";
    webkit_download_cancel(download);
    return TRUE;
  }
  run->path = *path;
  gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  auto* run = static_cast<Running*>(data);
  if (run->error.empty()) run->error = error && error->message ? error->message : "unknown error";
}

// Comes after "failed" too; the download's record ends here.
void on_finished(WebKitDownload*, gpointer data) {
  auto* run = static_cast<Running*>(data);
  if (run->handlers->finished) run->handlers->finished(run->label, {run->path, run->error});
  delete run;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* handlers = static_cast<DownloadHandlers*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  std::string label = view && handlers->label_of ? handlers->label_of(view) : "";
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Only a page's own data is saved; nothing is fetched from elsewhere.
  if (label.empty() || !uri || !is_page_blob_uri(uri)) {
    webkit_download_cancel(download);
    return;
  }
  auto* run = new Running{handlers, label, {}, {}};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), run);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), run);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), run);
}

}  // namespace

bool is_page_blob_uri(const std::string& uri) { return uri.starts_with(std::string("blob:") + kPageOrigin + "/"); }

void take_downloads(WebKitWebContext* context, DownloadHandlers handlers) {
  // Lives as long as the context, which lives as long as the program.
  auto* kept = new DownloadHandlers(std::move(handlers));
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_download_started), kept,
      [](gpointer data, GClosure*) { delete static_cast<DownloadHandlers*>(data); }, GConnectFlags(0));
}

}  // namespace qlet::gtk
