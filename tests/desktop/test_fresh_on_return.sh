#!/usr/bin/env bash
# The main window brought back to the front syncs: a capture another device
# sent to the service shows after main is reopened from the tray, by a second
# launch, or by clicking it while another application is in front.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
tray_start
other_client_start

. "$(dirname "$0")/service_lib.sh"
service_start
service_sign_in "fresh-$$@example.com"
host_start || exit 1
page_sign_in

# What the page hears from the window, for the failure messages.
page_eval main 'window.__heard = []; addEventListener("focus", () => __heard.push("focus"));
  document.addEventListener("visibilitychange", () => __heard.push(document.visibilityState)); return 1' >/dev/null
heard() { page_eval main 'return __heard.splice(0).join(",")'; }

# capture_elsewhere TEXT: another device's capture, straight to the service.
capture_elsewhere() {
  api POST /api/fragments "$(jq -nc --arg c "$1" --arg id "desk-$RANDOM$RANDOM" '{content: $c, clientId: $id}')" >/dev/null
}
page_shows() {
  [ "$(page_eval main "return [...document.querySelectorAll('[data-frag-id]')].some((el) => el.textContent.includes('$1'))" 2)" = true ]
}
# The page's clock moves on as if the time had passed: only a live pass
# older than 30 s makes the window's return sync.
clock_ahead() {
  page_eval main "if (!window.__realNow) { const real = Date.now.bind(Date); window.__realNow = real; window.__skewMs = 0;
    Date.now = () => real() + window.__skewMs; } window.__skewMs += $1 * 1000; return 1" >/dev/null
}
deltas() { grep -c '^GET /api/sync' "$SERVICE_OUT"; }
# back_in_front HOW TEXT CMD...: a capture made while main is away shows once
# CMD brings main back, through one delta sync for all the window's events.
back_in_front() {
  local how=$1 text=$2 before; shift 2
  capture_elsewhere "$text" || { check "$how: the capture reached the service" false; return; }
  clock_ahead 31
  check "$how: main does not have it yet" eval '! page_shows "$text"'
  before=$(deltas)
  "$@"
  check "$how: main is shown" wait_until 10 window_mapped main
  check "$how: the capture shows (page heard: $(heard))" wait_until 15 page_shows "$text"
  wait_until 5 eval '[ "$(deltas)" -gt "$before" ]'  # the service logs a request once it has answered
  check_eq "$how: one delta sync" 1 "$(($(deltas) - before))"
}

window_op main hide
wait_until 5 window_unmapped main
back_in_front "from the tray" "托盘打开时同步的一条" tray_click "打开Quillet"

window_op main hide
wait_until 5 window_unmapped main
back_in_front "by a second launch" "再次启动时同步的一条" host_again

activate_other
check "another application is in front" other_active
click_title() {  # a click on main's title bar, clear of the other window
  local x y w
  read -r x y w < <(xwininfo -id "$(win_id main)" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} END {print x, y, w}')
  xdotool mousemove "$((x + w - 200))" "$((y - 10))" click 1
}
back_in_front "by a click" "点一下窗口时同步的一条" click_title
check "the click brought main to the front" wait_until 5 is_active main
finish
