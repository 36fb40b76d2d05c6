#!/usr/bin/env bash
# Long content in the 560 x 200 capture card: a long rich paste scrolls inside the editing
# area, and the header, the toolbar and "记下" stay inside the window.
. "$(dirname "$0")/behaviours_lib.sh"

editor_long() { [ "$(capture_eval 'return document.querySelector("[contenteditable]").textContent.length > 1000')" = true ]; }
# The parts of the card that must stay in view, each as "name:inside" with inside true or false.
in_view() {
  capture_eval 'const h = window.innerHeight, w = window.innerWidth;
    const inside = (el) => { const r = el.getBoundingClientRect(); return r.top >= 0 && r.left >= 0 && r.bottom <= h && r.right <= w && r.height > 0; };
    const send = [...document.querySelectorAll("button")].find((b) => b.textContent === "记下");
    const bold = document.querySelector("button[title=加粗]");
    const title = [...document.querySelectorAll("span")].find((s) => s.textContent === "扔给我");
    return ["send:" + inside(send), "toolbar:" + inside(bold), "title:" + inside(title)].join(" ")'  | jq -r .
}
editor_scrolls() {
  [ "$(capture_eval 'const e = document.querySelector("[contenteditable]"); return e.scrollHeight > e.clientHeight + 100 && getComputedStyle(e).overflowY === "auto"')" = true ]
}

desktop_start
other_client_start
host_start
wait_until 20 shortcut_settled "Cmd+Shift+Space"

html=$QLET_TMP/long.html
{
  printf '<meta charset="utf-8"><h2>长长的会议记录</h2>'
  for i in $(seq 1 60); do printf '<p>第 %d 段：<b>重点</b>是把<i>每一件事</i>都写清楚，免得明天忘了。</p><ul><li>条目 %d</li></ul>' "$i" "$i"; done
} >"$html"
/usr/bin/python3 "$(dirname "$0")/clipboard_helper.py" --html "$(cat "$html")" --text "long" >"$QLET_TMP/clip.out" 2>&1 &
track $!
wait_until 5 grep -q ready "$QLET_TMP/clip.out"

activate_other
press_shortcut
check "the capture window shows" wait_until 5 window_mapped capture
check "the editing area is focused" wait_until 5 editor_focused
check_eq "an empty card has everything in view" "send:true toolbar:true title:true" "$(in_view)"
xdotool key ctrl+v
check "the long paste arrives" wait_until 5 editor_long
check_eq "after a long paste the header, toolbar and send button are still in view" \
  "send:true toolbar:true title:true" "$(in_view)"
check "the text scrolls inside the editing area" editor_scrolls
check_eq "the window keeps its size" "560 200" \
  "$(xwininfo -id "$(win_id capture)" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
finish
