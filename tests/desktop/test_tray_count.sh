#!/usr/bin/env bash
# The tray tells how many captures the service does not have yet (beside the icon and as a
# menu line, nothing when zero), and shows its icon when the program runs from a folder with
# no icon beside it.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
tray_start
other_client_start
. "$(dirname "$0")/service_lib.sh"
service_start
service_sign_in "tray-$$@example.com"

# The binary alone, away from the source tree and its assets.
mkdir -p "$QLET_TMP/elsewhere/bin"
cp "$QLET_HOST_BIN" "$QLET_TMP/elsewhere/bin/quillet"
QLET_HOST_BIN=$QLET_TMP/elsewhere/bin/quillet
host_start || exit 1
page_sign_in
wait_until 20 shortcut_settled "Cmd+Shift+Space"
check "the indicator registers with the tray host" wait_until 10 tray_registered
props=$(tray_props)
check_eq "the icon has its name" '"com.quillet.app"' "$(jq -c .icon <<<"$props")"
check "and its file, away from the source tree" test -s "$(jq -r .icon_theme_path <<<"$props")/com.quillet.app.png"
tray_label() { tray_props | jq -r .label; }
check_eq "nothing waits: no label" "" "$(tray_label)"

# The service stops answering (it keeps the port, so no other service takes it); the
# captures wait.
SERVICE_PID=$(pgrep -f "quillet-server --port 47780 --data $QLET_TMP/server")
kill -STOP "$SERVICE_PID"
capture_offline() {
  activate_other
  press_shortcut
  wait_until 5 window_mapped capture || return 1
  wait_until 5 eval '[ "$(page_eval capture "return document.activeElement?.isContentEditable === true")" = true ]'
  xdotool type --delay 20 "$1"
  xdotool key ctrl+Return
  wait_until 20 window_unmapped capture || { echo "still shown: $(page_eval capture 'return document.body.innerText.slice(0, 80)')" >&2; return 1; }
}
check "a capture while the service hangs" capture_offline "waiting one"
check "the tray counts one" wait_until 10 eval '[ "$(tray_label)" = 1 ]'
check "and says so in its menu" wait_until 5 eval '[ "$(tray_props | jq -c "[.items[].label]" | grep -c "1 条还没送到服务器")" = 1 ]'
check "another capture" capture_offline "waiting two"
check "the tray counts two" wait_until 10 eval '[ "$(tray_label)" = 2 ]'

kill -CONT "$SERVICE_PID"
page_eval main 'window.dispatchEvent(new Event("online")); return 1' >/dev/null
check "once the service has them the label goes" wait_until 20 eval '[ "$(tray_label)" = "" ]'
check_eq "and the menu holds the three items alone" '["显示速记窗","打开Quillet","退出"]' \
  "$(tray_props | jq -c '[.items[] | select(.type == "standard" and .visible != false) | .label]')"
finish
