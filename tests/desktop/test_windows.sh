#!/usr/bin/env bash
# The window set: both windows with their settings, as the window manager
# sees them.
. "$(dirname "$0")/lib.sh"
desktop_start
host_start || exit 1

props() { xprop_of "$1" 2>/dev/null; }
# "W H" of a window's client area.
client_size() { xwininfo -id "$(win_id "$1")" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
# Centre of the client area as "X Y".
client_centre() {
  xwininfo -id "$(win_id "$1")" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {printf "%d %d\n", x + w / 2, y + h / 2}'
}
near_screen_centre() {  # 960,540 give or take the window frame
  local x y
  read -r x y < <(client_centre "$1")
  [ $((x > 960 ? x - 960 : 960 - x)) -le 30 ] && [ $((y > 540 ? y - 540 : 540 - y)) -le 30 ]
}
hints_have() { xprop -id "$(win_id "$1")" WM_NORMAL_HINTS | grep -q "$2"; }
hints_lack() { ! hints_have "$@"; }
frame_is() { xprop -id "$(win_id "$1")" _NET_FRAME_EXTENTS | grep -q "= $2"; }
frame_is_not() { ! frame_is "$@"; }
state_has() { props "$1" | grep '^_NET_WM_STATE(ATOM)' | grep -q "$2"; }
state_lacks() { ! state_has "$@"; }
sticky() { xprop -id "$(win_id "$1")" _NET_WM_DESKTOP | grep -q '= 4294967295'; }
not_sticky() { ! sticky "$1"; }
title_of() { props "$1" | grep '^_NET_WM_NAME(' | sed 's/^[^=]*= *//'; }
icon_sizes() { xprop -id "$(win_id "$1")" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)).*/\1x\2/p' | tr '\n' ' '; }

# Main window.
check "main is visible at start" window_mapped main
check_eq "main title" '"Quillet"' "$(title_of main)"
check_eq "main size" "1080 780" "$(client_size main)"
check "main minimum size is 900x600" hints_have main 'minimum size: 900 by 600'
check "main has no maximum size" hints_lack main 'maximum size'
check "main is decorated" frame_is_not main '0, 0, 0, 0'
check "main is centred" near_screen_centre main
check "main is not kept above" state_lacks main _NET_WM_STATE_ABOVE
check "main is in the taskbar" state_lacks main _NET_WM_STATE_SKIP_TASKBAR
check_eq "one program class" 'WM_CLASS(STRING) = "quillet", "Quillet"' "$(props main | grep '^WM_CLASS')"

# Capture window: hidden until shown.
check "capture is hidden at start" window_unmapped capture
check_eq "capture page loaded while hidden" '"?capture=1"' "$(page_eval capture 'return location.search')"
# The two pages share the web process's main thread: the card's page starts
# loading only once the main window has painted its first frame.
main_drawn_at=$(page_eval main 'const m = performance.getEntriesByName("qlet:main-drawn")[0]; return m ? Math.floor(performance.timeOrigin + m.startTime) : 0')
capture_began_at=$(page_eval capture 'return Math.ceil(performance.timeOrigin)')
check "the main page tells when its first frame is painted" test "$main_drawn_at" -gt 0
check "the capture page begins loading after that" test "$capture_began_at" -ge "$main_drawn_at"
window_op capture stick
window_op capture show
wait_until 5 window_mapped capture
check "capture shows" window_mapped capture
check_eq "capture size" "560 200" "$(client_size capture)"
check "capture is undecorated" frame_is capture '0, 0, 0, 0'
check "capture cannot shrink" hints_have capture 'minimum size: 560 by 200'
check "capture cannot grow" hints_have capture 'maximum size: 560 by 200'
check "capture is kept above" state_has capture _NET_WM_STATE_ABOVE
# The window manager reads a window's icon each time it is shown.
check_eq "capture carries a small icon" "48x48 " "$(icon_sizes capture)"
check "capture skips the taskbar" state_has capture _NET_WM_STATE_SKIP_TASKBAR
check "capture skips the pager" state_has capture _NET_WM_STATE_SKIP_PAGER
check "capture is on all workspaces" sticky capture
check "capture is centred" near_screen_centre capture
check_eq "capture has no title" "" "$(title_of capture)"

# Nothing either page shows needs the compositor, which would cost a GL
# context and a compositing pass per frame (in software where there is no GPU).
compositor_threads() { cat /proc/"$(pgrep -P "$QLET_HOST_PID" -f WebKitWebProcess | head -1)"/task/*/comm | grep -c Compositor; }
check_eq "both windows shown, the web process runs no compositor" 0 "$(compositor_threads)"

# A press on a drag region moves the undecorated window with the pointer.
page_eval capture 'document.addEventListener("mousedown", (e) => { if (e.button === 0) window.__QLET_HOST__.startDrag() }); return 1' >/dev/null
read -r x0 y0 < <(client_centre capture)
xdotool mousemove "$x0" "$y0" mousedown 1
sleep 0.3
xdotool mousemove $((x0 + 60)) $((y0 + 40)); sleep 0.2
xdotool mousemove $((x0 + 120)) $((y0 + 80)); sleep 0.3
xdotool mouseup 1
moved_by() { local x y; read -r x y < <(client_centre capture); [ $((x - x0)) -eq "$1" ] && [ $((y - y0)) -eq "$2" ]; }
check "dragging the capture page moves its window" wait_until 5 moved_by 120 80

window_op capture unstick
wait_until 5 not_sticky capture
check "capture leaves all workspaces" not_sticky capture
window_op capture hide
wait_until 5 window_unmapped capture
check "capture hides" window_unmapped capture

finish
