#!/usr/bin/env bash
# Shortcuts chosen in the settings, as the main page sends them to the host:
# every text the setting can produce registers with the X server, the
# registered combination toggles the capture window, and the one it
# replaced no longer does.
. "$(dirname "$0")/behaviours_lib.sh"

send_hotkey() { page_eval main "await window.__QLET_HOST__.emit(\"qlet:hotkey-changed\", $1); return true" >/dev/null; }
registered() { log_has "[hotkey] '$1' registered"; }
# When xmodmap has ended, the server has sent the host every mapping change
# it made; an answer from a page comes back through the host's main loop a
# turn after those events were read and the keys grabbed again.
host_saw_mapping() { page_eval main 'return true' >/dev/null; }
toggles_with() {  # toggles_with XDOTOOL_KEYS: shows and hides the capture window; says which failed
  xdotool key "$1"
  wait_until 5 window_mapped capture || { echo "$1 did not show the capture window" >&2; return 1; }
  xdotool key "$1"
  wait_until 5 window_unmapped capture || { echo "$1 did not hide the capture window" >&2; return 1; }
}

desktop_start
other_client_start
host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"

# Text as the setting writes it -> the keys xdotool presses for it.
while IFS='|' read -r text keys; do
  [ -n "$text" ] || continue
  send_hotkey "\"${text//\\/\\\\}\""
  check "'$text' registers" wait_until 5 registered "$text"
  activate_other
  check "'$text' toggles the capture window" toggles_with "$keys"
done <<'TABLE'
Ctrl+Alt+K|ctrl+alt+k
Alt+Shift+F5|alt+shift+F5
Ctrl+Cmd+ArrowUp|ctrl+super+Up
F6|F6
Ctrl+Shift+!|ctrl+shift+1
Ctrl+Enter|ctrl+Return
Ctrl+-|ctrl+minus
Ctrl+Shift++|ctrl+shift+equal
Ctrl+Alt+\|ctrl+alt+backslash
Ctrl+Shift+Space|ctrl+shift+space
CmdOrCtrl+Shift+Digit1|ctrl+shift+1
TABLE

xdotool key super+shift+space
sleep 0.5
check "the replaced default no longer toggles" window_unmapped capture

# Every key the setting can name registers with the X server.
failed=()
for key in Space A Z 0 9 - = [ ] "\\" ";" "'" , . / '`' ! @ '#' '$' % ^ '&' '*' '(' ')' _ + '{' '}' '|' : '"' '<' '>' ? '~' \
  Enter Escape Tab Backspace Delete Insert Home End PageUp PageDown ArrowUp ArrowDown ArrowLeft ArrowRight \
  F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12 F13 F14 F15 F16 F17 F18 F19 F20 F21 F22 F23 F24 \
  ContextMenu PrintScreen ScrollLock Pause; do
  text="Ctrl+Alt+Shift+$key"
  json=$(jq -cn --arg t "$text" '$t')
  send_hotkey "$json"
  wait_until 5 eval 'log_has "[hotkey] '"'"'$text'"'"' registered" || log_has "[hotkey] '"'"'$text'"'"' register FAILED"'
  registered "$text" || failed+=("$text")
done
check_eq "every key of the setting registers" "" "${failed[*]}"

# A new keyboard mapping moves K to another key code: the grab follows it,
# also when the host sees the keys change one at a time and for a moment
# no key produces K.
send_hotkey '"Ctrl+Alt+K"'
wait_until 5 eval '[ "$(log_count "[hotkey] '"'"'Ctrl+Alt+K'"'"' registered")" -ge 2 ]'
k_code=$(xmodmap -pke | awk '$4 == "k" {print $2; exit}')
j_code=$(xmodmap -pke | awk '$4 == "j" {print $2; exit}')
xmodmap -e "keycode $k_code = j J"
host_saw_mapping
xmodmap -e "keycode $j_code = k K"
host_saw_mapping
activate_other
check "after a keyboard remapping the combination still toggles" toggles_with ctrl+alt+k
xmodmap -e "keycode $k_code = k K" -e "keycode $j_code = j J"
host_saw_mapping

send_hotkey 42
check "a payload that is no string registers the default" wait_until 5 \
  eval '[ "$(log_count "[hotkey] '"'"'Cmd+Shift+Space'"'"' registered")" -ge 3 ]'
activate_other
check "and the default toggles again" toggles_with super+shift+space

# A mapping change that leaves the combination on its key keeps its grab as it is: the
# server reports one too when another key moves, and when the keys come from another
# keyboard (at the first key pressed on it, in the middle of the combination). A client
# trying all the while for the same combination never gets it, and the shortcut still
# toggles once that client has gone.
helper_start "$QLET_TMP/contend.out" contend space Mod4 Shift
wait_until 10 grep -qx trying "$QLET_TMP/contend.out"
spare=$(xmodmap -pke | awk 'NF == 3 {print $2; exit}')
for _ in 1 2 3 4 5; do
  xmodmap -e "keycode $spare = F20"
  host_saw_mapping
  xmodmap -e "keycode $spare ="
  host_saw_mapping
done
check "no other client got the combination while other keys changed" eval '! grep -q grabbed "$QLET_TMP/contend.out"'
kill "$HELPER_PID"
activate_other
check "and the shortcut still toggles" toggles_with super+shift+space
finish
