// The desktop shell as the host logic sees it: windows with web views, the
// main-thread event loop, global hot keys, the tray, the clipboard, the
// frontmost-application service and per-user paths.
//
// Two backends implement it: gtk/ (GTK 3, WebKitGTK, X11) and fake/ (in
// process, for tests). Host logic includes only this header.
//
// Threading contract: every Window method may be called from any thread.
// On the main thread it takes effect before returning; elsewhere it is queued
// to the main thread, and methods that answer a question wait for the answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qlet::platform {

// Outcome of an operation that returns nothing: empty error text means success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status success() { return {}; }
  static Status failure(std::string why) {
    return {why.empty() ? std::string("unknown error") : std::move(why)};
  }
};

// A value or an error text.
template <class T>
struct Result {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
  static Result success(T v) { return {std::move(v), {}}; }
  static Result failure(std::string why) {
    return {std::nullopt, why.empty() ? std::string("unknown error") : std::move(why)};
  }
};

// Physical pixels in the desktop coordinate space.
struct Position {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Position&) const = default;
};

// A whole display (not its work area), in physical pixels.
struct Monitor {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status focus() = 0;
  virtual Status set_visible_on_all_workspaces(bool on) = 0;
  virtual Result<Position> outer_position() = 0;
  virtual Status set_position(Position p) = 0;
  // Starts a native move of the window with the pointer press the page is
  // currently handling (the drag regions of an undecorated window).
  virtual Status start_drag() = 0;
  // Takes the keyboard for this window from now on, before it is shown or
  // focused: what the user types meanwhile is kept, not sent to the window
  // that still has the focus. release_keys() hands it to this window in the
  // order it was typed. A hold ends by itself after a few seconds, so the
  // keyboard is never kept from the user.
  virtual Status hold_keys() = 0;
  virtual void release_keys() = 0;
  // Like release_keys(), once the window system has given this window the
  // input focus (at once if it has): until then the keys would still go to
  // the window that had it.
  virtual void release_keys_when_focused() = 0;
  // Starts loading the window's page unless it has started already (see
  // WindowSpec::load_page_within); a page is loaded once.
  virtual void load_page() = 0;
};

// Everything the shell needs to build one window; the host fixes the values.
struct WindowSpec {
  std::string label{};
  std::string page{};  // path and query under the embedded origin, e.g. "index.html?capture=1"
  std::string title{};
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> min_size{};
  bool visible_at_start = true;
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  // None: the page loads as the window is built. Otherwise it waits for the
  // window's load_page(), and loads by itself this long after the window was
  // built if nothing asked for it sooner.
  std::optional<std::chrono::milliseconds> load_page_within{};
};

// The frontmost-application service (recording and reactivating apps).
struct RunningApp {
  int32_t pid = 0;
  std::string name;  // readable name; empty when the system gives none
  // The names the program goes by, for matching it against a list of
  // programs: the window's WM_CLASS instance and class and the process's
  // command name (/proc/PID/comm), as far as the system tells them.
  std::vector<std::string> programs{};
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The application owning the active window; for one of our own windows its
  // pid is own_pid().
  virtual std::optional<RunningApp> frontmost_application() = 0;
  // A still-running application with this pid that has a window to activate.
  virtual std::optional<RunningApp> running_application(int32_t pid) = 0;
  // Asks the window system to activate that application; answers whether the
  // request was accepted.
  virtual bool activate(int32_t pid) = 0;
  virtual int32_t own_pid() = 0;
};

// A global key combination in platform-neutral terms.
enum Modifier : uint32_t {
  kModCtrl = 1u << 0,
  kModSuper = 1u << 1,  // Cmd/Command/Super
  kModAlt = 1u << 2,
  kModShift = 1u << 3,
};

struct Shortcut {
  uint32_t modifiers = 0;
  // Key code name in the browser's `code` vocabulary: "KeyK", "Digit1",
  // "Space", "Enter", "ArrowUp", "F13", "Minus", ...
  std::string code;
  bool operator==(const Shortcut&) const = default;
};

enum class KeyState { Pressed, Released };

// How register_shortcut's error texts begin for the two refusals the user can
// act on; any other text is a refusal of another kind.
inline constexpr char kShortcutTaken[] = "the combination is already taken by another application";
inline constexpr char kShortcutNoKey[] = "no key on this keyboard produces ";
inline constexpr char kShortcutDeclined[] = "the binding was not confirmed in the desktop's dialog";

// The system service that carries the global shortcut.
enum class ShortcutService {
  X11,       // a key grab on an X11 session
  XWayland,  // a key grab through XWayland on a Wayland session: only while an X11 window has the keyboard
  Portal,    // the desktop's GlobalShortcuts portal (a Wayland session)
};

// What the system made of a registration.
struct ShortcutBinding {
  Status status{};
  // The keys as the desktop shows them, when it says (the portal's trigger
  // description; the desktop may keep keys the user chose earlier).
  std::string trigger{};
};

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  virtual Status unregister_all() = 0;
  // The handler runs on the main thread, once per physical press and once per
  // release (auto-repeat presses are swallowed by the backend). Answers at
  // once where the system does (a key grab); otherwise answers nothing and
  // calls `later` once on the main thread when the desktop has answered (the
  // portal may first ask the user to confirm). A registration replaced or
  // unregistered before its answer is never answered.
  virtual std::optional<ShortcutBinding> register_shortcut(const Shortcut& s, std::function<void(KeyState)> handler,
                                                           std::function<void(const ShortcutBinding&)> later) = 0;
  virtual ShortcutService service() const = 0;
  // Why a Wayland session does without the portal; empty otherwise.
  virtual std::string service_note() const = 0;
};

struct TrayItem {
  std::string id;
  std::string label;
};

struct TraySpec {
  std::string tooltip;
  std::optional<std::filesystem::path> icon;  // none: an item without an image
  std::vector<TrayItem> items;
  std::function<void(const std::string& id)> on_item;  // main thread
};

// The id on_item gets for the item set_offer shows.
inline constexpr char kTrayOfferId[] = "offer";

class Tray {
 public:
  virtual ~Tray() = default;
  virtual Status build(const TraySpec& spec) = 0;
  // An item the user can choose above the others (on_item gets kTrayOfferId);
  // an empty label takes it away. Main thread.
  virtual Status set_offer(const std::string& label) = 0;
  // A short text beside the icon and an inactive line above the menu's items;
  // an empty text shows nothing. Main thread.
  virtual Status set_status(const std::string& label, const std::string& line) = 0;
};

// Raw clipboard flavours; decoding is the host's job.
struct ClipboardFlavours {
  std::optional<std::string> text;  // UTF-8
  std::optional<std::string> html;  // bytes exactly as offered (may be UTF-16)
  bool html_late = false;           // the owner left the html request unanswered in time
};

inline constexpr const char* kTextUnanswered = "the owner did not answer for the text in time";

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The text, then the html, waiting at most `per_flavour` for each answer.
  // An owner may answer one request and quit (xclip -loops 1 does): a request
  // that reaches it while it quits is never answered, and the window system
  // gives up on it only after half a minute. An html request left unanswered
  // gives html_late; a text request left unanswered fails, as does a
  // clipboard that cannot be reached at all.
  virtual Result<ClipboardFlavours> read(std::chrono::milliseconds per_flavour) = 0;
  // The text flavour alone, in one request to the owner, so that an owner
  // that answers once is never asked twice; waits at most `limit` and fails
  // with kTextUnanswered after. Absent when the owner offers no text.
  virtual Result<std::optional<std::string>> read_text(std::chrono::milliseconds limit) = 0;
  // Calls `changed` on the main thread each time something new is copied
  // (the clipboard got a new owner); `ours` when this program copied it.
  // The contents are not read for it. A second call replaces the first.
  virtual Status watch(std::function<void(bool ours)> changed) = 0;
};

// The page side of the bridge: raw JSON messages between the host and the
// pages. The message format belongs to the host's bridge module.
class Pages {
 public:
  virtual ~Pages() = default;
  // Delivers a JSON message to the bridge script of every page.
  virtual void post_to_all(const std::string& json) = 0;
  // Delivers a JSON message to the bridge script of one page (by window label).
  virtual void post_to(const std::string& label, const std::string& json) = 0;
};

// Local files the user dropped on a page, read by the shell (pages get no
// file access from a native drop).
struct DroppedFile {
  std::string name;   // base name
  std::string type;   // MIME type
  std::string bytes;  // the whole file
};

struct FileDrop {
  int32_t x = 0;  // where the pointer let go, in the page's coordinates
  int32_t y = 0;
  std::vector<DroppedFile> files{};  // never empty
};

// The end of a download a page started (its own data as a file). `path` is
// where it went; a failure carries the error text.
struct DownloadOutcome {
  std::filesystem::path path;
  std::string error;  // empty when the file was saved
};

// Handlers the host installs before the loop runs.
struct Handlers {
  std::function<void()> setup;                                  // main thread, after the windows exist
  std::function<void(const std::string& label)> close_requested;  // the close is always cancelled
  std::function<void(bool any_visible)> reopen;                 // launched again while running
  // A message from a page's bridge script; `label` names the sending window.
  std::function<void(const std::string& label, const std::string& json)> page_message;
  // Files dropped on the page of window `label` (main thread).
  std::function<void(const std::string& label, const FileDrop& drop)> file_drop;
  // Where to save a download the page of window `label` started, given the
  // name the page suggested; none refuses the download (main thread).
  std::function<std::optional<std::filesystem::path>(const std::string& label, const std::string& suggested_name)>
      download_destination;
  // The download of window `label` ended (main thread).
  std::function<void(const std::string& label, const DownloadOutcome& outcome)> download_finished;
};

// The folders of login autostart entries. An entry in the user's folder
// overrides one of the same name in the system's.
struct AutostartDirs {
  std::optional<std::filesystem::path> user{};      // $XDG_CONFIG_HOME/autostart; none without a home
  std::vector<std::filesystem::path> system{};      // $XDG_CONFIG_DIRS/autostart, most important first
};

struct AppConfig {
  std::string identifier{};  // "com.quillet.app"
  std::string product_name{};
  std::string version{};
  std::vector<WindowSpec> windows{};
  std::optional<std::filesystem::path> icon{};
  // Sent with every embedded file the pages load.
  std::string content_security_policy{};
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Builds the windows, runs Handlers::setup, then the event loop until
  // exit(). Returns the exit status; a failure to build the application
  // returns non-zero after printing why.
  virtual int run(const AppConfig& config, Handlers handlers) = 0;
  // Ends the event loop; run() returns `status`.
  virtual void exit(int status) = 0;
  // Queues work to the main thread and wakes it.
  virtual void post(std::function<void()> work) = 0;

  virtual Window* window(const std::string& label) = 0;  // nullptr when missing
  // Whether showing and focusing one window of the program brings its other
  // windows to the front too (macOS activates the whole application; an X11
  // window manager raises only the window asked for).
  virtual bool focus_raises_all_windows() const = 0;
  virtual Result<std::vector<Monitor>> monitors() = 0;
  // $XDG_CONFIG_HOME/<identifier> (or ~/.config/<identifier>); none without a home.
  virtual std::optional<std::filesystem::path> config_dir() = 0;
  // The user's download folder (xdg-user-dir DOWNLOAD: the configured one,
  // else the home directory); none without a home.
  virtual std::optional<std::filesystem::path> download_dir() = 0;
  // $XDG_DATA_HOME/<identifier> (or ~/.local/share/<identifier>), for files
  // that must outlive a crash; none without a home.
  virtual std::optional<std::filesystem::path> data_dir() = 0;
  // Where a desktop session looks for the entries it starts at login.
  virtual AutostartDirs autostart_dirs() = 0;
  // The running program's own file, for an entry that starts it again; none
  // when the system cannot say.
  virtual std::optional<std::filesystem::path> program_file() = 0;

  virtual GlobalShortcuts& shortcuts() = 0;
  virtual Tray& tray() = 0;
  virtual Clipboard& clipboard() = 0;
  virtual Workspace& workspace() = 0;
  virtual Pages& pages() = 0;
};

}  // namespace qlet::platform
