// Files dropped on a page. WebKitGTK hands pages no File objects for native
// file drops (its DataTransfer has no file access on this port), so the
// shell takes drops that carry local files itself, reads the files and
// hands them to the host, whose bridge gives them to the page as a drop event
// with real File objects.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "platform/shell.h"

namespace qlet::gtk {

// `deliver` gets each drop of readable local files on `view`.
void accept_file_drops(WebKitWebView* view, std::function<void(const platform::FileDrop& drop)> deliver);

}  // namespace qlet::gtk
