#!/usr/bin/env bash
# The shortcut recorder in the real web view: the Super key counts as the stored "Cmd" (the
# default can be recorded again, whichever key goes down first), the row names the key
# "Super", the global shortcut rests while recording, and a combination the host cannot take
# is reported in plain words while the previous one stays in force.
. "$(dirname "$0")/behaviours_lib.sh"

main_eval() { page_eval main "$1"; }
settings_shown() { [ "$(main_eval 'return [...document.querySelectorAll("div")].some((d) => d.textContent === "全局唤起快捷键")' 2)" = true ]; }
recorder_pill() { main_eval 'const row = [...document.querySelectorAll("div")].find((d) => d.textContent === "全局唤起快捷键").parentElement.parentElement;
  return row.querySelector("button").textContent' | jq -r .; }
recorder_notice() { main_eval 'const row = [...document.querySelectorAll("div")].find((d) => d.textContent === "全局唤起快捷键").parentElement;
  return row.querySelector("[role=status]")?.textContent ?? ""' | jq -r .; }
start_recording() {
  main_eval 'const row = [...document.querySelectorAll("div")].find((d) => d.textContent === "全局唤起快捷键").parentElement.parentElement;
    row.querySelector("button").click(); return 1' >/dev/null
  wait_until 5 eval '[ "$(recorder_pill)" = "按下新组合键…" ]' && wait_until 5 log_has_new "[hotkey] paused while a new combination is recorded"
}
stored() { main_eval 'return localStorage.getItem("qlet.hotkey")' | jq -r .; }
registrations=0
shortcut_settled_more() { [ "$(log_count "[hotkey] 'Cmd+Shift+Space' registered")" -gt "$registrations" ]; }
pauses=0
log_has_new() { [ "$(log_count "$1")" -gt "$pauses" ] && pauses=$(log_count "$1"); }

desktop_start
other_client_start
helper_start "$QLET_TMP/grab.out" grab j Control Mod1
wait_until 10 grep -q grabbed "$QLET_TMP/grab.out" || { echo "desktop: the grabbing client did not start" >&2; exit 1; }
host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"
# Signed in (the settings live behind the sign-in); no service is needed for this row.
main_eval 'localStorage.setItem("qlet.token", "t"); localStorage.setItem("qlet.email", "r@example.com"); setTimeout(() => location.reload(), 0); return 1' >/dev/null
wait_until 20 eval '[ "$(main_eval "return !![...document.querySelectorAll(\"button\")].find((b) => b.textContent === \"设置\")" 2)" = true ]'
main_eval '[...document.querySelectorAll("button")].find((b) => b.textContent === "设置").click(); return 1' >/dev/null
check "the settings show the recorder row" wait_until 10 settings_shown
check_eq "the row names the Super key" "Super + Shift + Space" "$(recorder_pill)"
window_op main focus
wait_until 5 is_active main

registrations=$(log_count "[hotkey] 'Cmd+Shift+Space' registered")
check "recording rests the global shortcut" start_recording
xdotool key super+shift+space
check "Super, Shift and Space record the default" wait_until 5 eval '[ "$(stored)" = "Cmd+Shift+Space" ]'
check_eq "shown with the Super key" "Super + Shift + Space" "$(recorder_pill)"
check "the capture window stayed hidden" window_unmapped capture
check "and the shortcut is registered again" wait_until 10 shortcut_settled_more

check "recording again" start_recording
xdotool keydown shift keydown super key space keyup super keyup shift
check "Shift first records the same" wait_until 5 eval '[ "$(recorder_pill)" = "Super + Shift + Space" ]'
check_eq "stored as Cmd" "Cmd+Shift+Space" "$(stored)"

check "recording Ctrl+Alt+K" start_recording
xdotool key ctrl+alt+k
check "Ctrl+Alt+K is registered" wait_until 10 log_has "[hotkey] 'Ctrl+Alt+K' registered"
check_eq "no notice for a combination with modifiers" "" "$(recorder_notice)"

# A stored combination another program holds: the host refuses it at start and keeps the one
# it registered at start; the row says so when it is drawn.
main_eval 'localStorage.setItem("qlet.hotkey", "Ctrl+Alt+J"); return 1' >/dev/null
host_stop
host_start
check "the refusal is logged" wait_until 20 log_has "[hotkey] 'Ctrl+Alt+J' register FAILED: the combination is already taken by another application"
check "the start-up combination is kept" wait_until 5 log_has "[hotkey] 'Cmd+Shift+Space' kept"
wait_until 20 eval '[ "$(main_eval "return !![...document.querySelectorAll(\"button\")].find((b) => b.textContent === \"设置\")" 2)" = true ]'
main_eval '[...document.querySelectorAll("button")].find((b) => b.textContent === "设置").click(); return 1' >/dev/null
wait_until 10 settings_shown
check "the row says so" wait_until 5 eval '[ "$(recorder_notice)" = "Ctrl + Alt + J 已被别的程序占用，没有换上；仍在用 Super + Shift + Space" ]'
check_eq "and shows the combination in force" "Super + Shift + Space" "$(recorder_pill)"
check_eq "which is what is stored" "Cmd+Shift+Space" "$(stored)"
activate_other
press_shortcut
check "the combination in force opens the card" wait_until 5 window_mapped capture
xdotool key Escape
wait_until 5 window_unmapped capture
wait_until 5 other_active

window_op main focus
wait_until 5 is_active main
main_eval '[...document.querySelectorAll("button")].find((b) => b.textContent === "设置").click(); return 1' >/dev/null
wait_until 10 settings_shown
pauses=$(log_count "[hotkey] paused while a new combination is recorded")
check "recording F6 alone" start_recording
xdotool key F6
check "F6 is registered" wait_until 10 log_has "[hotkey] 'F6' registered"
check "the row warns that the key no longer reaches other programs" \
  wait_until 5 eval '[ "$(recorder_notice)" = "F6 没有修饰键：在别的程序里按它也会弹出速记窗，这个键不会再传给那个程序" ]'
finish
