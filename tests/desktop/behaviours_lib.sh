# Helpers of the capture, shortcut, focus, position, tray and smoke tests, on
# top of lib.sh: a second X client to hand the focus back to, the shortcut
# press, the active window, and a stand-in tray host on the session bus.
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

BEHAVIOURS_HELPER=$(dirname "${BASH_SOURCE[0]}")/behaviours_helper.py
helper() { /usr/bin/python3 "$BEHAVIOURS_HELPER" "$@"; }
# helper_start OUT ARGS...: the helper in the background (tracked, its own
# pid in HELPER_PID), output to OUT.
helper_start() {
  local out=$1; shift
  /usr/bin/python3 "$BEHAVIOURS_HELPER" "$@" >"$out" 2>&1 &
  HELPER_PID=$!
  track "$HELPER_PID"
}

# other_client_start: an xterm that stands for "the application the user was
# in"; sets OTHER_PID and OTHER_WIN.
other_client_start() {
  xterm -geometry 80x24+40+40 -title other-client &
  OTHER_PID=$!
  track "$OTHER_PID"
  wait_until 10 xdotool search --pid "$OTHER_PID" || { echo "desktop: xterm did not map" >&2; exit 1; }
  OTHER_WIN=$(xdotool search --pid "$OTHER_PID" | head -1)
}
activate_other() { xdotool windowactivate --sync "$OTHER_WIN" >/dev/null 2>&1; wait_until 5 other_active; }

active_window() {
  local hex
  hex=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
  [ -n "$hex" ] && echo $((hex))
}
is_active() { [ "$(active_window)" = "$(win_id "$1")" ]; }
other_active() { [ "$(active_window)" = "$OTHER_WIN" ]; }

press_shortcut() { xdotool key super+shift+space; }

log_count() { grep -cF -- "$1" "$HOST_LOG" 2>/dev/null || true; }
# The host registers the stored shortcut at start and the main page sends it
# again once its interface runs: a change made before that second
# registration would be replaced by it.
shortcut_settled() { [ "$(log_count "[hotkey] '$1' registered")" -ge 2 ]; }

# host_stop: ends the host as a quit would, and waits for it.
host_stop() { kill "$QLET_HOST_PID" 2>/dev/null; wait "$QLET_HOST_PID" 2>/dev/null || true; }

# Outer position "X,Y" of our window LABEL on the screen.
window_position() {
  local id info
  id=$(win_id "$1") || return 1
  info=$(xwininfo -id "$id")
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info"),$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
}

# tray_start: a StatusNotifierWatcher for the host's indicator to register
# with (start it before the host).
tray_start() {
  TRAY_STATE=$QLET_TMP/tray-item.json
  helper_start "$QLET_TMP/watcher.out" watcher "$TRAY_STATE"
  wait_until 10 grep -q ready "$QLET_TMP/watcher.out" || { echo "desktop: tray watcher did not start" >&2; exit 1; }
}
tray_registered() { test -s "$TRAY_STATE"; }
tray_props() { helper tray "$TRAY_STATE" props; }
tray_click() { helper tray "$TRAY_STATE" click "$1"; }

# The host's web process (both pages live in it).
web_process_pid() { pgrep -P "$QLET_HOST_PID" -f WebKitWebProcess | head -1; }
# crash_web_process: kills the web process and waits until the pages run again.
crash_web_process() {
  local pid label
  pid=$(web_process_pid) || return 1
  kill -9 "$pid"
  wait_until 10 eval '[ "$(web_process_pid)" != "'"$pid"'" ] && [ -n "$(web_process_pid)" ]' || return 1
  for label in main capture; do wait_until 20 _page_ready "$label" || return 1; done
}
# local_storage_has TEXT: the pages' local storage on disk holds TEXT (WebKit
# writes it some time after the page stored it; values are UTF-16).
local_storage_has() {
  /usr/bin/python3 - "$XDG_DATA_HOME/com.quillet.app/localstorage" "$1" <<'PY'
import pathlib, sys
folder, text = pathlib.Path(sys.argv[1]), sys.argv[2].encode("utf-16-le")
sys.exit(0 if any(text in p.read_bytes() for p in folder.glob("*") if p.is_file()) else 1)
PY
}

# kill_app: the whole program dies at once (host, web and network processes),
# as a crash or a power cut would take it.
kill_app() {
  local pids
  pids="$QLET_HOST_PID $(pgrep -P "$QLET_HOST_PID" | tr '\n' ' ')"
  kill -9 $pids 2>/dev/null
  wait "$QLET_HOST_PID" 2>/dev/null || true
  for pid in $pids; do wait_until 5 eval '! kill -0 '"$pid"' 2>/dev/null'; done
}
# The host's capture journal and whether it holds TEXT.
capture_journal() { echo "$XDG_DATA_HOME/com.quillet.app/captures.journal"; }
journal_has() { grep -qF -- "$1" "$(capture_journal)" 2>/dev/null; }
# The capture card's page: a script run in it, whether its editing area has the keyboard, and
# the text in it.
capture_eval() { page_eval capture "$1"; }
editor_focused() { [ "$(capture_eval 'return document.hasFocus() && document.activeElement?.isContentEditable === true')" = true ]; }
editor_text() { capture_eval 'return document.querySelector("[contenteditable]")?.textContent ?? ""' 2>/dev/null | jq -r .; }
# clear_card: empties the card's editing area as the user would, once it is drawn (after a
# start it waits for the kept text).
clear_card() {
  wait_until 10 eval '[ "$(capture_eval "return document.querySelector(\"[contenteditable]\") !== null")" = true ]' || return 1
  capture_eval 'const e = document.querySelector("[contenteditable]"); e.innerHTML = "";
    e.dispatchEvent(new Event("input", { bubbles: true })); return 1' >/dev/null
}
# The capture card's unsent text as the host keeps it ("" for none).
capture_draft() { cat "$XDG_DATA_HOME/com.quillet.app/capture.draft" 2>/dev/null; }
