#include "platform/gtk/file_drops.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <optional>
#include <vector>

namespace qlet::gtk {

namespace {

// Enough for photos; larger files are left out of the drop.
constexpr gsize kMaxFileBytes = 64u << 20;
constexpr size_t kMaxFiles = 32;

struct DropState {
  std::function<void(const platform::FileDrop&)> deliver;
  GdkDragContext* context = nullptr;  // the drag the paths belong to
  std::vector<std::string> paths{};
};

std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  for (gchar** uri = uris; uri && *uri; ++uri) {
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

// WebKit asks for the drag's data while the pointer moves over the page; the
// file list is remembered for the drop.
void on_data(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint, gpointer self) {
  auto* state = static_cast<DropState*>(self);
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
  state->context = context;
  state->paths = local_paths(data);
}

std::optional<platform::DroppedFile> read_file(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0 || static_cast<gsize>(info.st_size) > kMaxFileBytes) return std::nullopt;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return std::nullopt;
  gboolean uncertain = FALSE;
  gchar* content_type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(contents), length, &uncertain);
  gchar* mime = g_content_type_get_mime_type(content_type);
  gchar* name = g_path_get_basename(path.c_str());
  platform::DroppedFile file{name, mime ? mime : "application/octet-stream", std::string(contents, length)};
  g_free(name);
  g_free(mime);
  g_free(content_type);
  g_free(contents);
  return file;
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer self) {
  auto* state = static_cast<DropState*>(self);
  if (state->context != context || state->paths.empty()) return FALSE;  // WebKit's own drop
  platform::FileDrop drop{.x = x, .y = y};
  for (const auto& path : state->paths) {
    if (drop.files.size() == kMaxFiles) break;
    if (auto file = read_file(path)) drop.files.push_back(std::move(*file));
  }
  state->paths.clear();
  state->context = nullptr;
  gtk_drag_finish(context, !drop.files.empty(), FALSE, time);
  if (!drop.files.empty()) state->deliver(drop);
  return TRUE;  // WebKit would hand the page a drop without its files
}

}  // namespace

void accept_file_drops(WebKitWebView* view, std::function<void(const platform::FileDrop& drop)> deliver) {
  auto* state = new DropState{std::move(deliver)};
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_object_weak_ref(G_OBJECT(view), [](gpointer data, GObject*) { delete static_cast<DropState*>(data); }, state);
}

}  // namespace qlet::gtk
