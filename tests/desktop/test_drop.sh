#!/usr/bin/env bash
# Image files dropped on a window reach its page as files.
. "$(dirname "$0")/lib.sh"
desktop_start
host_start || exit 1

image=$QLET_TMP/红.png
convert -size 4x4 xc:red "$image"
/usr/bin/python3 "$(dirname "$0")/drag_helper.py" "$image" 10 10 >"$QLET_TMP/drag.out" 2>&1 &
track $!
wait_until 10 grep -qx ready "$QLET_TMP/drag.out"
sleep 0.5

page_eval main 'window.dropped = null;
  document.addEventListener("dragover", (e) => e.preventDefault());
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    window.dropped = [...e.dataTransfer.files].map((f) => `${f.name} ${f.type} ${f.size}`);
  });
  return 1' >/dev/null

# Press on the source, move in steps (the drag starts past a threshold), let go over main.
xdotool mousemove 80 60 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((80 + step * 88)) $((60 + step * 48))
  sleep 0.1
done
# Linger over the page so the drop target answers the position messages.
for step in 1 2 3 4 5; do
  xdotool mousemove $((960 + step * 4)) $((540 + step * 2))
  sleep 0.2
done
xdotool mouseup 1
dropped() { [ "$(page_eval main 'return window.dropped !== null')" = true ]; }
wait_until 5 dropped
size=$(stat -c %s "$image")
check_eq "the page receives the dropped image" "[\"红.png image/png $size\"]" "$(page_json main 'return window.dropped')"
check_eq "and stays where it was" '"quillet://localhost"' "$(page_eval main 'return location.origin')"

finish
