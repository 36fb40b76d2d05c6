#!/usr/bin/env bash
# "导出文稿" on the topics screen puts the topic's markdown on the system
# clipboard of the desktop, read back by another X client (xclip).
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/service_lib.sh"

desktop_start
service_start
service_sign_in "export-$$@example.com"
for note in "和客户开会对需求" "客户要改方案" "周报写完交给老板"; do
  api POST /api/fragments "$(jq -nc --arg c "$note" --arg id "desk-$RANDOM$RANDOM" '{content: $c, clientId: $id}')" >/dev/null
done
organised() { [ "$(api GET /api/fragments/pending | jq '.fragments | length')" = 0 ]; }
wait_until 20 organised || { echo "desktop: the service did not organise the notes" >&2; exit 1; }

host_start || exit 1
page_sign_in

# click_on LABEL JS: a real pointer click on the element JS finds in main's page.
click_on() {
  local rect x y
  rect=$(page_eval main "const el = $2; if (!el) throw new Error('no element for $1');
    const r = el.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]") || return 1
  read -r x y < <(xwininfo -id "$(win_id main)" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')
  xdotool mousemove "$((x + $(jq '.[0]' <<<"$rect")))" "$((y + $(jq '.[1]' <<<"$rect")))" click 1
}
button() { echo "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '$1')"; }

window_op main focus
click_on "the topics entry" "$(button 主题)"
brief_shown() { [ "$(page_eval main 'return !!document.querySelector("[data-testid=brief]")' 2)" = true ]; }
check "the topics screen shows the week's brief" wait_until 20 brief_shown

# Something else owns the clipboard first, so only the export can put the document there.
# It keeps answering until the export takes the clipboard over: an owner that served one
# request and left could leave a read that came in meanwhile waiting for an answer forever.
# Every read is bounded for the same reason.
printf 'before' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
track $!
copied() { timeout 2 xclip -selection clipboard -o 2>/dev/null; }
wait_until 5 eval '[ "$(copied)" = before ]'
click_on "the export button" "$(button 导出文稿)"
notice() { page_eval main 'return document.querySelector("[data-testid=topic-notice]")?.textContent ?? ""' 2; }
check "the page says the document was copied" wait_until 10 eval '[ "$(notice)" = "\"文稿已复制，粘贴即用\"" ]'
check "the clipboard holds the topic's markdown" wait_until 10 eval 'copied | head -1 | grep -qx "# 工作"'
text=$(copied)
check "with the dated header line" grep -qE '^> Quillet · 主题导出 · [0-9]+月[0-9]+日$' <<<"$text"
check "with the brief" grep -qx '## 简报' <<<"$text"
check "with every note" eval 'for n in 和客户开会对需求 客户要改方案 周报写完交给老板; do grep -q "^- \[[0-9/]*\] .*$n\$" <<<"$text" || exit 1; done'
# Which of the page's two ways the web view took, for the record.
echo "# clipboard interface in main's page: $(page_eval main 'return typeof navigator.clipboard?.writeText' 2)"
finish
