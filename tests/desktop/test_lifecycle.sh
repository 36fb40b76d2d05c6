#!/usr/bin/env bash
# Close requests hide; launching the program again while it runs is the
# reopen event of the running instance.
. "$(dirname "$0")/lib.sh"
desktop_start
host_start || exit 1

host_alive() { kill -0 "$QLET_HOST_PID"; }
close_window() { wmctrl -i -c "$(win_id "$1")"; }
reopen_lines() { grep -c 'dock reopen' "$HOST_LOG"; }

close_window main
wait_until 5 window_unmapped main
check "closing main hides it" window_unmapped main
check "the program keeps running with no window" host_alive

check "a second launch hands over and ends" host_again
wait_until 5 window_mapped main
check "the second launch shows main again" window_mapped main
check "it logs why" log_has "dock reopen (pending=false, any_visible=false) -> show main"
check "the first instance still runs" host_alive

host_again
sleep 1
check_eq "with main visible a launch does nothing" 1 "$(reopen_lines)"

# The capture window's close request hides it and does nothing else.
window_op capture show
wait_until 5 window_mapped capture
close_window capture
wait_until 5 window_unmapped capture
check "closing capture hides it" window_unmapped capture
check "main stays as it was" window_mapped main
check "no position is saved on that path" test ! -e "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"

# The page survives: both windows still answer after the hides.
check_eq "main page still runs" '"complete"' "$(page_eval main 'return document.readyState')"
check_eq "capture page still runs" '"complete"' "$(page_eval capture 'return document.readyState')"

# At rest nothing wakes the host's main thread (no timer polls anything).
main_thread_switches() { awk '/ctxt_switches/ {n += $2} END {print n}' "/proc/$QLET_HOST_PID/task/$QLET_HOST_PID/status"; }
sleep 2
switches=$(main_thread_switches)
sleep 3
check "at rest the host's main thread sleeps" test $(($(main_thread_switches) - switches)) -le 10

# The desktop key equivalents: Ctrl+W closes (hides) the active window,
# Ctrl+Q quits with status 0.
# The window manager names the active window before the host has handled
# the focus change, and still names main for a moment after it hid: the
# keys go out once main's page has the focus too.
main_active() { xprop -root _NET_ACTIVE_WINDOW | grep -q "# $(printf '0x%x' "$(win_id main)")\$"; }
main_focused() { main_active && [ "$(page_eval main 'return document.hasFocus()' 2)" = true ]; }
host_ended() { ! host_alive; }
window_op main focus
check "main takes the focus" wait_until 10 main_focused
xdotool key --clearmodifiers ctrl+w
check "Ctrl+W hides the active window" wait_until 5 window_unmapped main
check "the program keeps running" host_alive
check "main gives up the focus" wait_until 10 eval '! main_focused'
window_op main show
window_op main focus
check "main takes the focus again" wait_until 10 main_focused
page_eval main 'localStorage.setItem("qlet.lifecycleProbe", "kept"); return 1' >/dev/null
xdotool key --clearmodifiers ctrl+q
check "Ctrl+Q ends the program" wait_until 10 host_ended
if host_ended; then
  wait "$QLET_HOST_PID"
  check_eq "with exit status 0" 0 "$?"
fi

# The pages' storage lives under the data directory and outlives the process.
check "page storage is kept under XDG_DATA_HOME" test -d "$XDG_DATA_HOME/com.quillet.app"
host_start || exit 1
check_eq "local storage survives a restart" '"kept"' "$(page_eval capture 'return localStorage.getItem("qlet.lifecycleProbe")')"

finish
