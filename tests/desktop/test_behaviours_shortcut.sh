#!/usr/bin/env bash
# The capture shortcut for real: shows the capture window over another
# application, hides it and hands the focus back, keeps a buried main window
# hidden until the program is launched again, and toggles once when held.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
other_client_start
host_start
check "the start-up shortcut is registered" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"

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
check "the buried main window was hidden" log_has "capture show: temp-hide buried main"
check "the show line" log_has "capture show (main_hidden=false, temp_hide=true)"
check "the buried main window is unmapped" wait_until 5 window_unmapped main

press_shortcut
check "a second press hides the capture window" wait_until 5 window_unmapped capture
check "the other client is active again" wait_until 5 other_active
check "the hand-back is logged" log_has "[focus] restore: XTerm activate ok=true"
check "the main window is owed" log_has "guard: keep main hidden, restore on next app open"
check "the main window stays hidden" window_unmapped main

host_again
check "launching again shows the owed main window" wait_until 10 window_mapped main
check "the reopen is logged" log_has "dock reopen (pending=true, any_visible=false) -> show main"

# Held down: the key repeats, the capture window toggles once on the press.
activate_other
shows_before=$(log_count "capture show (")
xdotool keydown super+shift+space
sleep 1.5
check "holding the combination shows the capture window" window_mapped capture
xdotool keyup space
sleep 0.3
xdotool keyup shift super
sleep 0.5
check_eq "holding the combination toggles once" $((shows_before + 1)) "$(log_count "capture show (")"
check "releasing it leaves the capture window shown" window_mapped capture
press_shortcut
check "the next press hides it" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active

check_eq "no smoke probes without QLET_SMOKE" 0 "$(grep -cE '\[(smoke|spike)\]' "$HOST_LOG")"
finish
