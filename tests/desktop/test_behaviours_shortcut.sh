#!/usr/bin/env bash
# The capture shortcut for real: shows the capture window over another
# application, hides it and hands the focus back, leaves a buried or minimized
# main window where it was (the flags still owe it to the next launch), and
# toggles once when held.
. "$(dirname "$0")/behaviours_lib.sh"

# Whether our window LABEL lies below the other client in the stacking order.
below_other() {
  local stack
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, / /g')
  local mine other i=0 id
  for id in $stack; do
    [ $((id)) = "$(win_id "$1")" ] && mine=$i
    [ $((id)) = "$OTHER_WIN" ] && other=$i
    i=$((i + 1))
  done
  [ -n "${mine:-}" ] && [ -n "${other:-}" ] && [ "$mine" -lt "$other" ]
}
minimized() { xprop_of "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }

desktop_start
other_client_start
host_start
check "the start-up shortcut is registered" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"
wait_until 20 shortcut_settled "Cmd+Shift+Space"

activate_other
check "main window starts mapped (buried behind the other client)" window_mapped main
press_shortcut
check "the shortcut shows the capture window" wait_until 5 window_mapped capture
check "the capture window is the active window" wait_until 5 is_active capture
check "the capture window stays on top" eval 'xprop_of capture _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE'
check_eq "the capture window is on every desktop" "_NET_WM_DESKTOP(CARDINAL) = 4294967295" \
  "$(xprop_of capture _NET_WM_DESKTOP)"
check "the capture page has the keyboard focus" \
  wait_until 5 eval '[ "$(page_eval capture "return document.hasFocus()")" = true ]'
check "the other client was recorded" log_has "[focus] remember: XTerm (pid $OTHER_PID)"
check "the buried main window is noted" log_has "capture show: temp-hide buried main"
check "the show line" log_has "capture show (main_hidden=false, temp_hide=true)"
check "the buried main window stays mapped" window_mapped main
check "and in the taskbar" eval '! xprop_of main _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR'

press_shortcut
check "a second press hides the capture window" wait_until 5 window_unmapped capture
check "the other client is active again" wait_until 5 other_active
check "the hand-back is logged" log_has "[focus] restore: XTerm activate ok=true"
check "the main window is owed" log_has "guard: keep main hidden, restore on next app open"
check "the main window is still mapped" window_mapped main
check "and still below the other client" below_other main

host_again
check "launching again brings the owed main window to the front" wait_until 10 is_active main
check "the reopen is logged" log_has "dock reopen (pending=true, any_visible=true) -> show main"

# A minimized main window stays minimized through a capture.
xdotool windowminimize --sync "$(win_id main)"
activate_other
press_shortcut
check "the capture window shows over a minimized main window" wait_until 5 is_active capture
press_shortcut
check "it hides again" wait_until 5 window_unmapped capture
check "the minimized main window stays minimized" minimized main
window_op main unminimize
wait_until 5 window_mapped main

# Held down: the key repeats, the capture window toggles once on the press.
activate_other
shows_before=$(log_count "capture show (")
xdotool keydown super+shift+space
sleep 1.5
check "holding the combination shows the capture window" wait_until 5 window_mapped capture
xdotool keyup space
sleep 0.3
xdotool keyup shift super
sleep 0.5
check_eq "holding the combination toggles once" $((shows_before + 1)) "$(log_count "capture show (")"
check "releasing it leaves the capture window shown" window_mapped capture
press_shortcut
check "the next press hides it" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active

# A quick double press hides the card while its keyboard hold is still on (the second press
# comes through the hold, whose end sends that press's release elsewhere): the press after it
# shows the card again.
activate_other
restores=$(log_count "[focus] restore: XTerm activate ok=true")
xdotool key super+shift+space key super+shift+space
check "a double press shows the card and hides it again" \
  wait_until 10 eval '[ "$(log_count "[focus] restore: XTerm activate ok=true")" -gt "$restores" ]'
check "and hands the focus back" wait_until 5 other_active
wait_until 5 window_unmapped capture
press_shortcut
check "the next press shows the card" wait_until 5 window_mapped capture
check "and gives it the focus" wait_until 5 is_active capture
press_shortcut
check "the press after it hides the card" wait_until 5 window_unmapped capture

# Our own main window in front: it stays up and nothing is handed back.
window_op main focus
wait_until 5 is_active main
press_shortcut
check "the capture window comes up over our main window" wait_until 5 is_active capture
check "our own process is skipped" log_has "[focus] skip self (pid $QLET_HOST_PID)"
check "the main window stays mapped" window_mapped main
check "the show line says nothing was hidden" log_has "capture show (main_hidden=false, temp_hide=false)"
restores=$(log_count "[focus] restore")
press_shortcut
check "the capture window hides" wait_until 5 window_unmapped capture
check_eq "nothing is activated" "$restores" "$(log_count "[focus] restore")"
check "the main window is still mapped" window_mapped main

# The application handed back to quits while the capture window is shown.
xterm -title short-lived &
gone_pid=$!
track "$gone_pid"
wait_until 10 xdotool search --pid "$gone_pid"
xdotool windowactivate --sync "$(xdotool search --pid "$gone_pid" | head -1)"
press_shortcut
wait_until 5 is_active capture
check "the short-lived client was recorded" log_has "[focus] remember: XTerm (pid $gone_pid)"
kill "$gone_pid"; wait "$gone_pid" 2>/dev/null
press_shortcut
check "hiding after it quit hides the capture window" wait_until 5 window_unmapped capture
check "and logs that it is gone" log_has "[focus] restore: XTerm (pid $gone_pid) already gone"

# A bare X client known only by its WM_NAME and _NET_WM_PID.
helper_start "$QLET_TMP/bare.out" client "Bare Client"
bare_pid=$HELPER_PID
wait_until 10 test -s "$QLET_TMP/bare.out"
xdotool windowactivate --sync "$(head -1 "$QLET_TMP/bare.out")"
press_shortcut
wait_until 5 is_active capture
check "a client without WM_CLASS is named by WM_NAME" log_has "[focus] remember: Bare Client (pid $bare_pid)"
press_shortcut
check "and gets the focus back" wait_until 5 eval '[ "$(active_window)" = "$(head -1 "$QLET_TMP/bare.out")" ]'

check_eq "no smoke probes without QLET_SMOKE" 0 "$(grep -cE '\[(smoke|spike)\]' "$HOST_LOG")"
finish
