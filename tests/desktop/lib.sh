# Shared helpers for the desktop tests: the real host under Xvfb + openbox,
# with private HOME/XDG directories, driven through xprop/wmctrl/xdotool and
# the host's test hooks. tests/desktop/run.sh runs every test_*.sh and
# test_*.py here, each on its own session bus (dbus-run-session).
#
# A test file:
#
#   #!/usr/bin/env bash
#   . "$(dirname "$0")/lib.sh"
#   desktop_start                          # Xvfb (free display) + openbox; cleanup on exit
#   host_start                             # $QLET_HOST_BIN; waits until both pages run
#   check "main window is mapped" window_mapped main
#   out=$(page_eval main 'return await window.__QLET_HOST__.invoke("read_clipboard_html")')
#   check_eq "no html" null "$(jq -c .html <<<"$out")"
#   window_op capture show                 # Window operations of the host (show/hide/focus/...)
#   wait_until 5 log_has "[hotkey] 'Cmd+Shift+Space' registered"
#   xprop_of capture _NET_WM_STATE         # a property of one of our windows (by label)
#   finish                                 # prints the summary; exit status = failures
#
# page_eval LABEL BODY runs BODY as an async function body in that page's
# main world (like page code) and prints its JSON result; a thrown error
# makes it fail with the message on stderr; page_json LABEL BODY prints the
# result as the page's JSON.stringify writes it (key order kept). Environment
# after desktop_start:
# DISPLAY, HOME, XDG_{CONFIG,DATA,STATE,CACHE}_HOME under $QLET_TMP,
# HOST_LOG (the host log file) and QLET_WM_PID (the window manager). Extra variables for the host go as
# arguments: host_start QLET_SMOKE_HOTKEY=Ctrl+Alt+KeyK.

set -uo pipefail

QLET_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
QLET_HOST_BIN=${QLET_HOST_BIN:-$QLET_ROOT/build/quillet}
QLET_TEST_NAME=$(basename "$0")
QLET_FAILURES=0
QLET_PIDS=()

_cleanup() {
  local pid
  for ((i = ${#QLET_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${QLET_PIDS[i]}
    kill "$pid" 2>/dev/null
  done
  for pid in "${QLET_PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  [ -n "${QLET_TMP:-}" ] && rm -rf "$QLET_TMP"
}
trap _cleanup EXIT

# Remembers a background process for cleanup.
track() { QLET_PIDS+=("$1"); }

# wait_until SECONDS CMD...: polls CMD until it succeeds.
wait_until() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

desktop_start() {
  QLET_TMP=$(mktemp -d /tmp/qlet-desktop.XXXXXX)
  export HOME=$QLET_TMP/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export XDG_STATE_HOME=$HOME/.local/state XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$QLET_TMP/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export HOST_LOG=$XDG_STATE_HOME/com.quillet.app/quillet-app.log
  export NO_AT_BRIDGE=1 GTK_A11Y=none GTK_USE_PORTAL=0
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE

  _xvfb_start || { echo "desktop: Xvfb did not start:" >&2; tail -5 "$QLET_TMP/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(tr -d '\n' <"$QLET_TMP/display")"
  openbox --sm-disable >"$QLET_TMP/openbox.log" 2>&1 &
  QLET_WM_PID=$!
  track $QLET_WM_PID
  wait_until 30 _wm_ready || {
    echo "desktop: openbox did not start: no _NET_SUPPORTING_WM_CHECK window on the root window after 30 s" >&2
    tail -5 "$QLET_TMP/openbox.log" >&2
    exit 1
  }
}
# Xvfb on a display number of its own, reported on descriptor 3 once it is
# ready. Xvfb's own choice (-displayfd alone) sees only the sockets of its
# network namespace, so every test in a private one (private_net.sh) would
# take :0 and share its socket file and its compiled keymap with the others.
# A number is ours while its lock file is locked: by this shell and what it
# starts, released when the last of them ends, however it ends.
_xvfb_start() {
  local first=$((100 + RANDOM % 800)) n xvfb i
  for i in $(seq 0 99); do
    n=$(( (first - 100 + i) % 800 + 100 ))
    exec {QLET_DISPLAY_LOCK}>"/tmp/.qlet-display-$n.lock"
    if flock -n "$QLET_DISPLAY_LOCK"; then
      Xvfb ":$n" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$QLET_TMP/display" 2>"$QLET_TMP/xvfb.log" &
      xvfb=$!
      # A number some other server holds makes Xvfb give up at once.
      wait_until 20 eval 'test -s "$QLET_TMP/display" || ! kill -0 '"$xvfb"
      if test -s "$QLET_TMP/display"; then
        track "$xvfb"
        return 0
      fi
      kill "$xvfb" 2>/dev/null
    fi
    exec {QLET_DISPLAY_LOCK}>&-
  done
  return 1
}
# Each query has a limit of its own: xprop can wait for ever on a server that
# does not answer, and wait_until looks at the clock only between tries.
_wm_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# host_start [VAR=VALUE...]: starts the host with the test hooks on and waits
# until both pages have run their scripts. The program's own arguments go in
# the array QLET_HOST_ARGS (QLET_HOST_ARGS=(--background)).
QLET_HOST_ARGS=()
host_start() {
  export QLET_HOOKS_DIR=$QLET_TMP/hooks
  mkdir -p "$QLET_HOOKS_DIR"
  env QLET_TEST_HOOKS="$QLET_HOOKS_DIR" "$@" "$QLET_HOST_BIN" "${QLET_HOST_ARGS[@]}" >"$QLET_TMP/host.out" 2>&1 &
  QLET_HOST_PID=$!
  track $QLET_HOST_PID
  local label
  for label in main capture; do
    wait_until 20 _page_ready "$label" || { echo "desktop: page '$label' did not load" >&2; tail -20 "$QLET_TMP/host.out" >&2; return 1; }
  done
}
_page_ready() { [ "$(page_eval "$1" 'return document.readyState === "complete" && !!window.__QLET_HOST__' 2)" = true ]; }

# host_again [VAR=VALUE...]: launches the program a second time (it hands
# over to the running one) and waits for that launch to end.
host_again() { timeout 20 env "$@" "$QLET_HOST_BIN" >>"$QLET_TMP/host-again.out" 2>&1; }

_request() {  # _request NAME.LABEL.EXT BODY TIMEOUT -> prints the answer
  local file=$1 body=$2 seconds=$3 name=${1%%.*}
  printf '%s' "$body" >"$QLET_HOOKS_DIR/$file.partial" && mv "$QLET_HOOKS_DIR/$file.partial" "$QLET_HOOKS_DIR/$file"
  local deadline=$((SECONDS + seconds))
  while [ ! -e "$QLET_HOOKS_DIR/$name.out" ] && [ ! -e "$QLET_HOOKS_DIR/$name.err" ]; do
    if [ $SECONDS -ge $deadline ]; then rm -f "$QLET_HOOKS_DIR/$file"; echo "timed out" >&2; return 1; fi
    sleep 0.05
  done
  if [ -e "$QLET_HOOKS_DIR/$name.out" ]; then
    cat "$QLET_HOOKS_DIR/$name.out"; rm -f "$QLET_HOOKS_DIR/$name.out"
  else
    cat "$QLET_HOOKS_DIR/$name.err" >&2; rm -f "$QLET_HOOKS_DIR/$name.err"; return 1
  fi
}

page_eval() { _request "r$BASHPID$RANDOM$RANDOM.$1.js" "$2" "${3:-10}"; }
# Like page_eval, but prints JSON.stringify of the result as the page itself
# writes it: object keys keep their order (page_eval's answer crosses from
# the web process and may reorder them).
page_json() {
  local out
  out=$(page_eval "$1" "return JSON.stringify(await (async () => { $2 })())" "${3:-10}") || return 1
  jq -r . <<<"$out"
}
window_op() { [ "$(_request "w$BASHPID$RANDOM$RANDOM.$1.op" "$2" 10)" = ok ]; }

# X window id of our window LABEL (WM_WINDOW_ROLE), mapped or not.
win_id() {
  local id
  for id in $(xdotool search --all --pid "$QLET_HOST_PID" --class quillet 2>/dev/null); do
    if xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q "= \"$1\""; then echo "$id"; return 0; fi
  done
  return 1
}
xprop_of() { local id; id=$(win_id "$1") || return 1; xprop -id "$id" "${@:2}"; }
window_mapped() { local id; id=$(win_id "$1") || return 1; xwininfo -id "$id" | grep -q 'Map State: IsViewable'; }
window_unmapped() { ! window_mapped "$1"; }

log_has() { grep -qF -- "$1" "$HOST_LOG" 2>/dev/null; }

check() {
  local what=$1; shift
  if "$@"; then echo "ok - $QLET_TEST_NAME: $what"
  else echo "not ok - $QLET_TEST_NAME: $what"; QLET_FAILURES=$((QLET_FAILURES + 1)); fi
}
check_eq() {
  if [ "$2" = "$3" ]; then echo "ok - $QLET_TEST_NAME: $1"
  else echo "not ok - $QLET_TEST_NAME: $1: expected [$2], got [$3]"; QLET_FAILURES=$((QLET_FAILURES + 1)); fi
}

finish() {
  [ "$QLET_FAILURES" -eq 0 ] || echo "$QLET_TEST_NAME: $QLET_FAILURES failed" >&2
  exit "$QLET_FAILURES"
}
