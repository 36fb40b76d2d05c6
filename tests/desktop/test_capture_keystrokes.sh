#!/usr/bin/env bash
# Typing straight after the shortcut lands in the card, in order, whatever the timing: with
# the main window open or hidden, while the program is too busy to read its keys, while the
# window manager has not yet given the card the focus, and right after start-up before the
# pages have loaded.
# The program the user was in (an xterm writing what it receives to a file) gets nothing.
. "$(dirname "$0")/behaviours_lib.sh"

# The page has focused its editing area and told the host so, whatever the window system says.
editor_active() { [ "$(capture_eval 'return document.activeElement?.isContentEditable === true')" = true ]; }

desktop_start
typed=$QLET_TMP/typed-into-xterm
: >"$typed"
xterm -geometry 80x24+40+40 -title other-client -e sh -c "stty -icanon -echo; exec cat >>'$typed'" &
OTHER_PID=$!
track "$OTHER_PID"
wait_until 10 xdotool search --pid "$OTHER_PID" || { echo "desktop: xterm did not map" >&2; exit 1; }
OTHER_WIN=$(xdotool search --pid "$OTHER_PID" | head -1)

# trial NAME WORD [busy|slow-wm]: the shortcut and WORD in one burst of key events, then the
# checks. busy: the program is stopped while the burst goes out, as a program busy with
# something else would leave the keys unread; they must wait for it, not go to the other
# program. slow-wm: the window manager is stopped from the shortcut until WORD is typed, so
# the card's page is ready before the card has the input focus.
trial() {
  local name=$1 word=$2 busy=${3:-}
  activate_other
  case $busy in
    busy)
      kill -STOP "$QLET_HOST_PID"
      xdotool key super+shift+space type --delay 0 "$word"
      kill -CONT "$QLET_HOST_PID" ;;
    slow-wm)
      kill -STOP "$QLET_WM_PID"
      xdotool key super+shift+space
      wait_until 20 editor_active
      xdotool type --delay 0 "$word"
      kill -CONT "$QLET_WM_PID"
      # The card's page was ready first, so the hold ends on the window manager's focus,
      # well before its own time limit would end it.
      wait_until 20 is_active capture
      check "$name: the hold ends as soon as the card has the input focus" wait_until 3 editor_focused ;;
    *) xdotool key super+shift+space type --delay 0 "$word" ;;
  esac
  check "$name: the card shows" wait_until 20 window_mapped capture
  check "$name: and its editing area has the focus" wait_until 20 editor_focused
  check "$name: every key landed in the card, in order" wait_until 10 eval '[ "$(editor_text)" = "$word" ]'
  check_eq "$name: the other program got none of them" "" "$(cat "$typed")"
  # Empty the card for the next trial and hide it.
  capture_eval 'const e = document.querySelector("[contenteditable]"); e.innerHTML = ""; e.dispatchEvent(new Event("input", { bubbles: true })); return 1' >/dev/null
  xdotool key Escape
  wait_until 5 window_unmapped capture
  : >"$typed"
}

host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"
trial "main window open" "quickbrownfox"
window_op main hide
wait_until 5 window_unmapped main
trial "main window hidden" "jumpsoverthe"
trial "again" "lazydog"
trial "while the program is busy" "overthefence" busy
trial "while the window manager is slow" "backtothefarm" slow-wm

# Right after start-up: the shortcut is registered, the pages are still loading.
host_stop
rm -rf "$XDG_CACHE_HOME"
host_up() { log_has "[hotkey] 'Cmd+Shift+Space' registered"; }
: >"$HOST_LOG"
export QLET_HOOKS_DIR=$QLET_TMP/hooks
env QLET_TEST_HOOKS="$QLET_HOOKS_DIR" "$QLET_HOST_BIN" >"$QLET_TMP/host.out" 2>&1 &
QLET_HOST_PID=$!
track "$QLET_HOST_PID"
activate_other
wait_until 20 host_up
trial "right after start-up" "beforethepage"
finish
