// Files dropped on a page. WebKitGTK hands pages no File objects for native
// file drops (its DataTransfer has no file access on this port), so the
// shell takes drops that carry local files itself, reads the files and
// gives them to the page as a drop event with real File objects.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace qlet::gtk {

// `deliver` gets one bridge message (JSON) for the page:
//   {"kind":"drop","x":X,"y":Y,"files":[{"name":N,"type":MIME,"data":BASE64},...]}
void accept_file_drops(WebKitWebView* view, std::function<void(const std::string& json)> deliver);

}  // namespace qlet::gtk
