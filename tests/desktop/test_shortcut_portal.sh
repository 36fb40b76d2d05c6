#!/usr/bin/env bash
# The capture shortcut on a Wayland session, through a stand-in GlobalShortcuts
# portal on the private session bus: the host binds "capture" with the
# combination as its preferred trigger, the portal's Activated shows the card
# and Deactivated does nothing more; a binding the user declines is reported;
# without a portal the host falls back to the X11 key grab and says why.
. "$(dirname "$0")/behaviours_lib.sh"

PORTAL_HELPER=$(dirname "$0")/portal_helper.py
portal_start() {  # portal_start [refuse]
  PORTAL_STATE=$QLET_TMP/portal.json
  /usr/bin/python3 "$PORTAL_HELPER" serve "$PORTAL_STATE" "$@" >"$QLET_TMP/portal.out" 2>&1 &
  PORTAL_PID=$!
  track "$PORTAL_PID"
  wait_until 10 grep -q ready "$QLET_TMP/portal.out" || { echo "desktop: stand-in portal did not start" >&2; exit 1; }
}
portal_press() { /usr/bin/python3 "$PORTAL_HELPER" press "$PORTAL_STATE"; }
bound_trigger() { jq -r '.bound.shortcuts.capture // ""' "$PORTAL_STATE" 2>/dev/null; }
main_eval() { page_eval main "$1"; }
open_settings() {
  main_eval 'localStorage.setItem("qlet.token", "t"); localStorage.setItem("qlet.email", "r@example.com"); setTimeout(() => location.reload(), 0); return 1' >/dev/null
  wait_until 20 eval '[ "$(main_eval "return !![...document.querySelectorAll(\"button\")].find((b) => b.textContent === \"设置\")" 2)" = true ]'
  main_eval '[...document.querySelectorAll("button")].find((b) => b.textContent === "设置").click(); return 1' >/dev/null
}
service_line() { main_eval 'return document.querySelector("[data-testid=hotkey-service]")?.textContent ?? ""' 2 | jq -r .; }

desktop_start
export XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-stand-in
portal_start
other_client_start
host_start
check "the log says the portal is in use" wait_until 10 log_has "[hotkey] Wayland session: the shortcut goes through the desktop's GlobalShortcuts portal"
check "the combination is bound as the preferred trigger" wait_until 10 eval '[ "$(bound_trigger)" = "SHIFT+LOGO+space" ]'
check "and registered once the portal answered" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"
check "with the keys the desktop shows" log_has "[hotkey] the desktop shows it as 'Press SHIFT+LOGO+space'"
activate_other
portal_press
check "Activated shows the capture card" wait_until 10 window_mapped capture
portal_press
check "the next press hides it again" wait_until 10 window_unmapped capture
check_eq "no X11 grab was made" 0 "$(log_count "X11 key grab")"
open_settings
check "the settings row says the portal carries it" wait_until 15 eval '[ "$(service_line)" = "Wayland：快捷键通过桌面的全局快捷键门户注册，桌面可能弹出对话框请你确认。桌面显示的按键：Press SHIFT+LOGO+space" ]'
host_stop
kill "$PORTAL_PID"; wait "$PORTAL_PID" 2>/dev/null

# The user declines the binding in the desktop's dialog.
portal_start refuse
host_start
check "a declined binding is logged" wait_until 10 log_has "register FAILED: the binding was not confirmed in the desktop's dialog"
host_stop
kill "$PORTAL_PID"; wait "$PORTAL_PID" 2>/dev/null

# No portal on the bus: the X11 grab through XWayland, said so.
host_start
check "the fallback is logged" wait_until 10 log_has "the X11 key grab through XWayland sees keys only while an X11 window has the keyboard"
check "and registers" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"
activate_other
press_shortcut
check "the grabbed keys show the card" wait_until 10 window_mapped capture
xdotool key Escape
wait_until 5 window_unmapped capture
open_settings
check "the settings row says so" wait_until 15 eval '[ "$(service_line)" = "Wayland：桌面没有提供全局快捷键门户，改用 X11（XWayland）按键抓取，只在 X11 程序的窗口在前台时有效。" ]'
finish
