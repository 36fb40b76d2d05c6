#!/usr/bin/env bash
# Escape hides the capture card through the host's hide path (position saved, focus handed
# back, guard run) and the unsent text waits for the next showing; it also survives a crash
# of the web process (the card reloads to a working state) and a restart of the program.
. "$(dirname "$0")/behaviours_lib.sh"

pos_file() { test -s "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"; }
show_card() {
  activate_other
  press_shortcut
  wait_until 5 window_mapped capture && wait_until 5 editor_focused
}

desktop_start
other_client_start
host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"

check "the card shows" show_card
xdotool type --delay 40 "half a thought"
restores=$(log_count "[focus] restore: XTerm activate ok=true")
xdotool key Escape
check "Escape hides the card" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active
check_eq "through the host's hand-back" $((restores + 1)) "$(log_count "[focus] restore: XTerm activate ok=true")"
check "the position is saved" pos_file
check "the guard ran" log_has "guard: keep main hidden, restore on next app open"
check "shown again" show_card
check_eq "the unsent text is still there" "half a thought" "$(editor_text)"

# A crash of the web process while the card is up.
check "the web process is restarted and the pages run again" crash_web_process
check "the reloaded card has its editing area focused" wait_until 10 editor_focused
check_eq "the unsent text survives the crash" "half a thought" "$(editor_text)"
xdotool type --delay 40 " more"
xdotool key Escape
check "Escape hides the reloaded card" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active
check "shown again" show_card
crash_web_process
press_shortcut
check "after a crash the shortcut still hides the card" wait_until 5 window_unmapped capture

# A restart of the program.
check "the text is on disk" wait_until 10 eval '[[ "$(capture_draft)" == *more* ]]'
host_stop
host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"
check "after a restart the card shows" show_card
check_eq "with the unsent text" "half a thought more" "$(editor_text)"
xdotool key ctrl+Return
check "a send hides the card" wait_until 5 window_unmapped capture
check "and the text is no longer kept" wait_until 5 eval '[ -z "$(capture_draft)" ]'
finish
