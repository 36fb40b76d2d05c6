#!/usr/bin/env bash
# The tray through a stand-in StatusNotifier host, with the capture shortcut
# already held by another X client: the registration fails visibly in the
# log and the tray still opens the capture window; its items work and quit
# ends the program with status 0.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
tray_start
other_client_start
helper_start "$QLET_TMP/grab.out" grab space Mod4 Shift
wait_until 10 grep -q grabbed "$QLET_TMP/grab.out" || { echo "desktop: the grabbing client did not start" >&2; exit 1; }

host_start
check "a taken combination is logged as a failed registration" wait_until 10 log_has \
  "[hotkey] 'Cmd+Shift+Space' register FAILED: the combination is already taken by another application"
check_eq "and no registration succeeded" 0 "$(log_count "' registered")"
check "the indicator registers with the tray host" wait_until 10 tray_registered

props=$(tray_props)
check_eq "tray title" '"Quillet"' "$(jq -c .title <<<"$props")"
check_eq "tray icon is the application icon" '"com.quillet.app"' "$(jq -c .icon <<<"$props")"
check "tray icon comes from the icon's folder" test -f "$(jq -r .icon_theme_path <<<"$props")/com.quillet.app.png"
check_eq "tray is shown" '"Active"' "$(jq -c .status <<<"$props")"
check_eq "three plain enabled items in order" '["显示速记窗","打开Quillet","退出"]' \
  "$(jq -c '[.items[] | select(.type == "standard" and .enabled and .visible) | .label]' <<<"$props")"

activate_other
press_shortcut
sleep 0.5
check "the shortcut held elsewhere does not reach us" window_unmapped capture

tray_click "显示速记窗"
check "the tray item opens the capture window" wait_until 5 window_mapped capture
check "which takes the focus" wait_until 5 is_active capture
tray_click "显示速记窗"
check "choosing it again hides the capture window" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active

window_op main hide
check "main window closed" wait_until 5 window_unmapped main
tray_click "打开Quillet"
check "the tray brings the main window back" wait_until 5 window_mapped main
check "focused" wait_until 5 is_active main

rm -f "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"
tray_click "显示速记窗"
wait_until 5 window_mapped capture
tray_click "退出"
wait_until 10 eval '! kill -0 "$QLET_HOST_PID" 2>/dev/null'
wait "$QLET_HOST_PID"
check_eq "quit ends the program with status 0, capture window shown or not" 0 $?
check "quitting saves no position" test ! -e "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"
finish
