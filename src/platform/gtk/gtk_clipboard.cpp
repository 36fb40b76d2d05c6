#include "platform/gtk/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/gtk/main_thread.h"

namespace qlet::gtk {

using Flavours = platform::ClipboardFlavours;
using R = platform::Result<Flavours>;

namespace {

// A new owner that is a window of this process (WebKit's copies go through
// it too); a foreign owner arrives wrapped as a foreign window.
bool owned_here(GdkWindow* owner) { return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN; }

void on_owner_change(GtkClipboard*, GdkEventOwnerChange* event, gpointer data) {
  // A closed or destroyed owner copies nothing new.
  if (event->reason != GDK_OWNER_CHANGE_NEW_OWNER) return;
  auto* changed = static_cast<std::function<void(bool)>*>(data);
  // Out of the event's dispatch: reading the new contents waits on a loop of its own.
  post_to_main([changed, ours = owned_here(event->owner)] {
    if (*changed) (*changed)(ours);
  });
}

// The display's CLIPBOARD selection.
platform::Result<GtkClipboard*> general_clipboard() {
  using C = platform::Result<GtkClipboard*>;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return C::failure("no display");
  GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return C::failure("no clipboard on this display");
  return C::success(clipboard);
}

// One request to the owner. The waiter may give up before GTK answers, so
// the answer lands here, kept alive by whichever of the two is last.
struct Answer {
  GMainLoop* loop = nullptr;  // null once the waiter has given up
  guint timer = 0;            // the waiter's limit until it fires
  bool came = false;
  std::optional<std::string> value;
};
using AnswerRef = std::shared_ptr<Answer>;

void deliver(gpointer data, std::optional<std::string> value) {
  std::unique_ptr<AnswerRef> answer(static_cast<AnswerRef*>(data));
  (*answer)->came = true;
  (*answer)->value = std::move(value);
  if ((*answer)->loop) g_main_loop_quit((*answer)->loop);
}

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  deliver(data, text ? std::optional<std::string>(text) : std::nullopt);
}

void on_contents(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
  gint length = 0;
  const guchar* bytes = selection ? gtk_selection_data_get_data_with_length(selection, &length) : nullptr;
  // Raw bytes: the owner picks the encoding of text/html (UTF-16 from Firefox).
  deliver(data, bytes && length > 0 ? std::optional<std::string>(std::string(reinterpret_cast<const char*>(bytes),
                                                                             static_cast<size_t>(length)))
                                    : std::nullopt);
}

// Sends one request with `start` and runs the main loop until its answer or
// `limit`, unlike GTK's own waits, which give up only after half a minute.
// None when no answer came in time.
std::optional<std::optional<std::string>> await_answer(std::chrono::milliseconds limit,
                                                       const std::function<void(gpointer)>& start) {
  auto answer = std::make_shared<Answer>();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  answer->loop = loop;
  start(new AnswerRef(answer));
  if (!answer->came) {
    answer->timer = g_timeout_add(
        static_cast<guint>(limit.count()),
        [](gpointer data) {
          auto* waiting = static_cast<Answer*>(data);
          waiting->timer = 0;
          g_main_loop_quit(waiting->loop);
          return G_SOURCE_REMOVE;
        },
        answer.get());
    g_main_loop_run(loop);
    if (answer->timer) g_source_remove(answer->timer);
  }
  answer->loop = nullptr;
  g_main_loop_unref(loop);
  if (!answer->came) return std::nullopt;
  return std::move(answer->value);
}

std::optional<std::optional<std::string>> request_text(GtkClipboard* board, std::chrono::milliseconds limit) {
  return await_answer(limit, [board](gpointer answer) { gtk_clipboard_request_text(board, on_text, answer); });
}

}  // namespace

GtkClipboardReader::~GtkClipboardReader() {
  if (watched_ && handler_) g_signal_handler_disconnect(watched_, handler_);
}

platform::Status GtkClipboardReader::watch(std::function<void(bool ours)> changed) {
  return ask_main([&] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return platform::Status::failure("no display");
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return platform::Status::failure("no clipboard on this display");
    if (!gdk_display_supports_selection_notification(display)) {
      return platform::Status::failure("the display does not report new clipboard owners");
    }
    changed_ = std::move(changed);
    if (!handler_) {
      watched_ = clipboard;
      handler_ = g_signal_connect(clipboard, "owner-change", G_CALLBACK(on_owner_change), &changed_);
    }
    return platform::Status::success();
  });
}

R GtkClipboardReader::read(std::chrono::milliseconds per_flavour) {
  return ask_main([per_flavour] {
    auto clipboard = general_clipboard();
    if (!clipboard.ok()) return R::failure(clipboard.error);
    GtkClipboard* board = *clipboard.value;
    auto text = request_text(board, per_flavour);
    if (!text) return R::failure(platform::kTextUnanswered);
    Flavours flavours;
    flavours.text = std::move(*text);
    auto html = await_answer(per_flavour, [board](gpointer answer) {
      gtk_clipboard_request_contents(board, gdk_atom_intern_static_string("text/html"), on_contents, answer);
    });
    flavours.html_late = !html;
    flavours.html = html.value_or(std::nullopt);
    return R::success(std::move(flavours));
  });
}

platform::Result<std::optional<std::string>> GtkClipboardReader::read_text(std::chrono::milliseconds limit) {
  using Text = platform::Result<std::optional<std::string>>;
  return ask_main([limit] {
    auto clipboard = general_clipboard();
    if (!clipboard.ok()) return Text::failure(clipboard.error);
    auto text = request_text(*clipboard.value, limit);
    if (!text) return Text::failure(platform::kTextUnanswered);
    return Text::success(std::move(*text));
  });
}

}  // namespace qlet::gtk
