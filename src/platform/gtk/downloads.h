// Downloads the pages start: a page's own data (a blob: address of the
// embedded origin) saved as a file. Only such downloads exist; every other
// navigation rule of the views stays as it is.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/shell.h"

namespace qlet::gtk {

struct DownloadHandlers {
  std::function<std::string(WebKitWebView* view)> label_of;  // empty: not one of ours
  std::function<std::optional<std::filesystem::path>(const std::string& label, const std::string& suggested)>
      destination;
  std::function<void(const std::string& label, const platform::DownloadOutcome& outcome)> finished;
};

// Whether `uri` names data a page of the embedded origin made (blob:quillet://localhost/...).
bool is_page_blob_uri(const std::string& uri);

// Takes every download of the context: its destination from the handlers,
// its end reported to them.
void take_downloads(WebKitWebContext* context, DownloadHandlers handlers);

}  // namespace qlet::gtk
