#!/usr/bin/env bash
# Start at login in the real web view and on real files: the row shows the
# packaged entry as on, turning it off writes the user's Hidden=true override
# and turning it on removes it; without a packaged entry the row writes the
# user's own entry, whose command starts the program in the background; a
# second background launch leaves the running program alone.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
other_client_start
# The system's autostart folder, with the entry the package installs.
export XDG_CONFIG_DIRS=$QLET_TMP/etc-xdg
system_entry=$XDG_CONFIG_DIRS/autostart/com.quillet.app.desktop
user_entry=$XDG_CONFIG_HOME/autostart/com.quillet.app.desktop
install -D -m 0644 "$QLET_ROOT/packaging/com.quillet.app.autostart.desktop" "$system_entry"

main_eval() { page_eval main "$1"; }
open_settings() {
  main_eval 'localStorage.setItem("qlet.token", "t"); localStorage.setItem("qlet.email", "r@example.com"); setTimeout(() => location.reload(), 0); return 1' >/dev/null
  wait_until 20 eval '[ "$(main_eval "return !![...document.querySelectorAll(\"button\")].find((b) => b.textContent === \"设置\")" 2)" = true ]'
  main_eval '[...document.querySelectorAll("button")].find((b) => b.textContent === "设置").click(); return 1' >/dev/null
  wait_until 10 eval '[ -n "$(switch_state)" ]'
}
switch_state() { main_eval 'return document.querySelector("[role=switch][aria-label=\"登录时启动\"]")?.getAttribute("aria-checked") ?? ""' 2 | jq -r .; }
flip() { main_eval 'document.querySelector("[role=switch][aria-label=\"登录时启动\"]").click(); return 1' >/dev/null; }
switch_is() { [ "$(switch_state)" = "$1" ]; }

host_start
open_settings
check_eq "the packaged entry shows as on" true "$(switch_state)"

flip
check "turning it off shows it off" wait_until 10 switch_is false
check "by a Hidden=true entry of the user's" grep -qx 'Hidden=true' "$user_entry"
check "which validates" sh -c "desktop-file-validate '$user_entry' >&2"
check "the packaged entry is untouched" cmp -s "$QLET_ROOT/packaging/com.quillet.app.autostart.desktop" "$system_entry"
check "the change is logged" log_has "[autostart] off: wrote $user_entry (Hidden=true)"

flip
check "turning it on again shows it on" wait_until 10 switch_is true
check "by removing the override" test ! -e "$user_entry"

# A build tree: no packaged entry, so the row writes the user's own.
rm "$system_entry"
open_settings
check_eq "without any entry the row shows off" false "$(switch_state)"
flip
check "turning it on shows it on" wait_until 10 switch_is true
check "the user's entry validates" sh -c "desktop-file-validate '$user_entry' >&2"
exec_line=$(sed -n 's/^Exec=//p' "$user_entry")
check_eq "and starts this program in the background" "$QLET_HOST_BIN --background" "$exec_line"

# What the session does at the next login: runs that command.
host_stop
read -ra QLET_HOST_ARGS <<<"${exec_line#"$QLET_HOST_BIN"}"
registrations=$(log_count "[hotkey] 'Cmd+Shift+Space' registered")
host_start
check "started from the entry, it logs the background start" wait_until 10 log_has "[start] in the background: no window until the tray or the shortcut opens one"
check "no window is shown" window_unmapped main
# With no main window on screen the card's page loads at start, not once the
# main window's first frame would have been painted.
began_apart=$(($(page_eval capture 'return Math.round(performance.timeOrigin)') - $(page_eval main 'return Math.round(performance.timeOrigin)')))
check "the card's page loads at once" test "${began_apart#-}" -lt 1000
check "the shortcut is ready" wait_until 20 eval '[ "$(log_count "[hotkey] '"'Cmd+Shift+Space'"' registered")" -ge $((registrations + 2)) ]'
activate_other
press_shortcut
check "and opens the card" wait_until 10 window_mapped capture
xdotool key Escape
wait_until 10 window_unmapped capture
host_again --background
# A round trip through the running program's loop, after which an activation
# the second launch sent would have been handled.
main_eval 'return 1' >/dev/null
check_eq "a second background launch does not activate the running program" 0 "$(log_count "dock reopen")"
check "which still shows no window" window_unmapped main
host_again
check "a plain second launch opens the main window" wait_until 10 window_mapped main
finish
