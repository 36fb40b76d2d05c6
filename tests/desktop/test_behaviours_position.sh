#!/usr/bin/env bash
# The capture window's place: written when the host hides it, used again at
# the next start when it still lies on a monitor, centred otherwise.
. "$(dirname "$0")/behaviours_lib.sh"

pos_file() { echo "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"; }
show_capture() { press_shortcut; wait_until 5 window_mapped capture; }
hide_capture() { press_shortcut; wait_until 5 window_unmapped capture; }
at() { [ "$(window_position capture)" = "$1" ]; }
# Centred on the 1920x1080 screen: the 560x200 window at 680,440 (the window
# manager may round by a pixel).
centred() {
  local x y
  IFS=, read -r x y <<<"$(window_position capture)"
  [ $((x > 678 && x < 682 && y > 438 && y < 442)) = 1 ]
}

# Each run starts with an empty log, so that its own registrations are counted.
start_run() { : >"$HOST_LOG" 2>/dev/null; host_start; wait_until 20 shortcut_settled "Cmd+Shift+Space"; }

desktop_start
start_run
check "no file on the first run" test ! -e "$(pos_file)"
show_capture
check "the first show is centred" centred
xdotool windowmove "$(win_id capture)" 300 200
check "the window moved" wait_until 5 at 300,200
hide_capture
# Under load the hide can come after the wait above; the file follows it.
wait_until 10 test -s "$(pos_file)"
check_eq "hiding writes the position" '{"x":300,"y":200}' "$(cat "$(pos_file)")"

host_stop
start_run
show_capture
check "the next run opens it where it was" wait_until 5 at 300,200
hide_capture

host_stop
printf '{"x":5000,"y":3000}' >"$(pos_file)"
start_run
show_capture
check "a place on no monitor opens centred" centred
hide_capture

host_stop
printf '{"x":300.0,"y":200}' >"$(pos_file)"
start_run
show_capture
check "a non-integer place is ignored" centred
finish
