// What the host and its pages say to each other: the bridge's message kinds,
// the events that cross between them and the one host command. The page's
// bridge script (platform/bridge-js/inject/page.js) speaks the same kinds;
// the pages name the same events and command (ui/data/protocol.ts).
//
// Page -> host messages (JSON text):
//   {"kind":"emit","event":NAME,"payload":JSON_TEXT}
//   {"kind":"invoke","id":N,"command":NAME,"args":JSON_TEXT}
//   {"kind":"drag"}                      start a native move of the sender's window
// Host -> page messages:
//   {"kind":"event","event":NAME,"payload":VALUE}
//   {"kind":"reply","id":N,"ok":true,"value":VALUE} / {"kind":"reply","id":N,"ok":false,"error":TEXT}
//   {"kind":"drop","x":X,"y":Y,"files":[{"name":N,"type":MIME,"data":BASE64},...]}
//                                        files dropped on that page, read by the shell
#pragma once

#include <array>
#include <string_view>

namespace qlet::protocol {

namespace kind {
inline constexpr char kEmit[] = "emit";
inline constexpr char kInvoke[] = "invoke";
inline constexpr char kDrag[] = "drag";
inline constexpr char kEvent[] = "event";
inline constexpr char kReply[] = "reply";
inline constexpr char kDrop[] = "drop";
}  // namespace kind

inline constexpr std::array<std::string_view, 3> kPageToHostKinds{kind::kEmit, kind::kInvoke, kind::kDrag};
inline constexpr std::array<std::string_view, 3> kHostToPageKinds{kind::kEvent, kind::kReply, kind::kDrop};

namespace event {
// Host -> every page, right after the capture window was shown and focused.
inline constexpr char kCaptureShown[] = "qlet:capture-shown";
// Page -> host: hide the capture window and hand the focus back.
inline constexpr char kCaptureClosed[] = "qlet:capture-closed";
// Page -> host: the shortcut text to register, as a JSON string.
inline constexpr char kHotkeyChanged[] = "qlet:hotkey-changed";
// Host -> every page, after each registration: {"text", "ok", "reason"
// ("taken", "no-key", "other" or ""), "active" (the shortcut in force, or null)}.
inline constexpr char kHotkeyStatus[] = "qlet:hotkey-status";
// Page -> host: the user is recording a new combination; the global shortcut
// rests until the next "qlet:hotkey-changed", so its keys reach the page.
inline constexpr char kHotkeyRecording[] = "qlet:hotkey-recording";
// Capture page -> every page; the host only carries it.
inline constexpr char kCaptured[] = "qlet:captured";
// Main page -> host: how many captures the service does not have yet (a number).
inline constexpr char kUnsentCount[] = "qlet:unsent-count";
// Capture page -> host: its editing area has the keyboard focus.
inline constexpr char kCaptureReady[] = "qlet:capture-ready";
// Main page -> host: its first frame has been painted.
inline constexpr char kMainDrawn[] = "qlet:main-drawn";
// Host -> every page: a download a page started was saved ({"name"}) or not ({"error"}).
inline constexpr char kDownloadSaved[] = "qlet:download-saved";
// Main page -> host: the account's capture switches, at start and after
// each change: {"clipboard": "off"|"confirm"|"all", "blocklist": [program names]}.
inline constexpr char kCaptureSettings[] = "qlet:capture-settings";
// Host -> every page: a copied text to capture, {"text", "sourceApp" (or
// null)}; the main page queues it as a capture of the clipboard channel.
inline constexpr char kClipboardCapture[] = "qlet:clipboard-capture";
// Host -> page for the in-page capture sheet; this host never sends it.
inline constexpr char kToggleCapture[] = "qlet:toggle-capture";
}  // namespace event

namespace command {
inline constexpr char kReadClipboardHtml[] = "read_clipboard_html";
// Capture page: keep this capture on disk before confirming it.
inline constexpr char kJournalCapture[] = "journal_capture";
// Main page, at start: the captures the journal still holds.
inline constexpr char kReadCaptureJournal[] = "read_capture_journal";
// Main page: the service has these captures (or the user deleted them).
inline constexpr char kJournalDrop[] = "journal_drop";
// Capture page: {"html"} is the card's unsent text now ("" when there is none).
inline constexpr char kSaveCaptureDraft[] = "save_capture_draft";
// Capture page, at start: the unsent text kept from before, as a JSON string.
inline constexpr char kReadCaptureDraft[] = "read_capture_draft";
// Main page: whether the session starts the program at login ({"enabled", "system"}).
inline constexpr char kReadAutostart[] = "read_autostart";
// Main page: {"enabled": BOOL} turns the start at login on or off; answers as read_autostart.
inline constexpr char kSetAutostart[] = "set_autostart";
}  // namespace command

}  // namespace qlet::protocol
