// Every name the page and the desktop host say to each other, and the window events
// the page's own parts send one another. The host's side is src/protocol.h; its bridge
// script (src/platform/bridge-js/inject/page.js) reads and writes the messages for the
// page, which only calls invoke/emit/listen (host.ts). A name changes on both sides or
// not at all.

/** Kinds of the bridge's messages, page → host then host → page. */
export const MessageKind = {
  emit: "emit",
  invoke: "invoke",
  /** Start a native move of the sender's window. */
  drag: "drag",
  event: "event",
  reply: "reply",
  /** Files dropped on the page; the bridge script turns them into an ordinary DOM drop. */
  drop: "drop",
} as const;

/** Events that cross the bridge. */
export const HostEvent = {
  /** Host → every page, right after the capture window was shown and focused. */
  captureShown: "qlet:capture-shown",
  /** Page → host: hide the capture window and hand the focus back. */
  captureClosed: "qlet:capture-closed",
  /** Page → host: the shortcut text to register. */
  hotkeyChanged: "qlet:hotkey-changed",
  /** Host → every page after each registration: {text, ok, reason, active}. */
  hotkeyStatus: "qlet:hotkey-status",
  /** Page → host: a new combination is being recorded; the shortcut rests until the next hotkeyChanged. */
  hotkeyRecording: "qlet:hotkey-recording",
  /** Capture page → every page; the host only carries it. */
  captured: "qlet:captured",
  /** Main page → host: how many captures the service does not have yet, for the tray. */
  unsentCount: "qlet:unsent-count",
  /** Capture page → host: its editing area has the keyboard focus; keys held since the show go to it. */
  captureReady: "qlet:capture-ready",
  /** Main page → host: its first frame has been painted; the capture window's page loads then. */
  mainDrawn: "qlet:main-drawn",
  /** Host → every page: a download a page started was saved ({name}) or not ({error}). */
  downloadSaved: "qlet:download-saved",
  /** Main page → host, at start and after each change: {clipboard, blocklist}, the account's capture switches. */
  captureSettings: "qlet:capture-settings",
  /** Host → every page: a copied text to capture, {text, sourceApp}; the main page queues it. */
  clipboardCapture: "qlet:clipboard-capture",
  /** Host → page: open or close the in-page capture sheet. */
  toggleCapture: "qlet:toggle-capture",
} as const;

/** Commands the page runs in the host. */
export const HostCommand = {
  /** The clipboard's HTML and text, as the host reads them. */
  readClipboardHtml: "read_clipboard_html",
  /** Capture page: keep this capture on disk; answers once it is there. */
  journalCapture: "journal_capture",
  /** Main page, at start: the captures the host's journal still holds. */
  readCaptureJournal: "read_capture_journal",
  /** Main page: the service has these captures (or the user deleted them). */
  journalDrop: "journal_drop",
  /** Capture page: {html} is the card's unsent text now ("" for none); the host keeps it. */
  saveCaptureDraft: "save_capture_draft",
  /** Capture page, at start: the unsent text the host kept, "" for none. */
  readCaptureDraft: "read_capture_draft",
  /** Main page: whether the desktop session starts the program at login: {enabled, system}. */
  readAutostart: "read_autostart",
  /** Main page: {enabled} turns the start at login on or off; answers what the files now say. */
  setAutostart: "set_autostart",
} as const;

/** Window events within one page; each window has its own. */
export const PageEvent = {
  hydrated: "qlet:hydrated",
  syncState: "qlet:sync-state",
  syncNow: "qlet:sync-now",
  /** A capture made without the host, for the outbox of the same page. */
  capture: "qlet:capture",
  /** The recorder saved a new combination; the page relays it to the host under the same name. */
  hotkeyChanged: HostEvent.hotkeyChanged,
  /** A problem the composer announces, for whichever view shows it. */
  hint: "qlet:hint",
  /** The narrow stream's "检索" asks the narrow shell to open the search palette. */
  search: "m:search",
  /** Any view asks the showing shell to open a fragment's detail sheet; carries its id. */
  openFragment: "qlet:open-fragment",
} as const;
