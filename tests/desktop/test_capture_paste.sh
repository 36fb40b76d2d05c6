#!/usr/bin/env bash
# Pasting into the capture window with the paste key: the host reads the X clipboard (HTML and
# text flavours, as real browsers offer them) and the stored text keeps only the formatting.
. "$(dirname "$0")/behaviours_lib.sh"

fixtures=$(cd "$(dirname "$0")/../fixtures/clipboard" && pwd)
last_outbox_entry() { page_eval main 'const list = JSON.parse(localStorage.getItem("qlet.outbox") || "[]"); return list.length ? list[list.length - 1].content : null'; }
paste_log_paths() { capture_eval 'return JSON.parse(localStorage.getItem("qlet.pasteDebug") || "[]").map((r) => r.path).join(",")'; }

# serve_clipboard ENCODING HTML_FILE TEXT [--answers N]: owns the clipboard until the next call.
serve_clipboard() {
  # The previous owner is gone before the next one claims the clipboard.
  if [ -n "${CLIP_PID:-}" ]; then kill "$CLIP_PID" 2>/dev/null; wait "$CLIP_PID" 2>/dev/null; fi
  /usr/bin/python3 "$(dirname "$0")/clipboard_helper.py" --html-encoding "$1" --html "$(cat "$2")" --text "$3" "${@:4}" \
    >"$QLET_TMP/clip.out" 2>&1 &
  CLIP_PID=$!
  track "$CLIP_PID"
  wait_until 5 grep -q ready "$QLET_TMP/clip.out"
  # An owner with few answers keeps them for the host.
  [ "${4:-}" = --answers ] && return
  # Serving, not just owning: another client reads the text back before the host asks.
  CLIP_TEXT=$3
  wait_until 5 clipboard_serves
}
clipboard_serves() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$CLIP_TEXT" ]; }

editor_has_text() { [ "$(capture_eval 'return document.querySelector("[contenteditable]").textContent.length > 0')" = true ]; }

# paste_and_send: shows the capture window, pastes with Ctrl+V, sends with Ctrl+Enter; says
# which step failed.
paste_and_send() {
  activate_other
  press_shortcut
  wait_until 5 window_mapped capture || { echo "capture window not shown" >&2; return 1; }
  wait_until 5 editor_focused || { echo "editing area not focused" >&2; return 1; }
  xdotool key ctrl+v
  wait_until 5 editor_has_text || { echo "nothing pasted: $(paste_log_paths)" >&2; return 1; }
  xdotool key ctrl+Return
  wait_until 5 window_unmapped capture || { echo "capture window not hidden" >&2; return 1; }
}

desktop_start
other_client_start
host_start
check "the capture shortcut is registered" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"
wait_until 20 shortcut_settled "Cmd+Shift+Space"

for browser in chromium:utf-8 firefox:utf-16; do
  name=${browser%%:*}
  serve_clipboard "${browser#*:}" "$fixtures/$name-office-doc.html" "Meeting notes (plain)"
  check "$name clipboard: pasted and sent" paste_and_send
  expected=$(jq -Rs 'rtrimstr("\n")' <"$fixtures/$name-office-doc.expected.md")
  check_eq "$name clipboard: the stored text keeps headings, emphasis, lists and links" "$expected" "$(last_outbox_entry)"
done
check_eq "both pastes went through the host's clipboard read" '"native-clip-html,native-clip-html"' "$(paste_log_paths)"

# A clipboard with only plain text pastes that text.
serve_clipboard utf-8 /dev/null "just a line"
check "plain clipboard: pasted and sent" paste_and_send
check_eq "plain clipboard: the text is stored as it is" '"just a line"' "$(last_outbox_entry)"

# An owner that answers for the text and then hangs, still owning the clipboard: the paste comes
# within the editor's few seconds with the text alone, not after the window system's 30 s. Its
# first answer goes to the tray's offer of the copy, the second to the paste's text request.
offers=$(log_count "[clipboard] copy offered in the tray")
serve_clipboard utf-8 "$fixtures/chromium-office-doc.html" "Meeting notes (plain)" --answers 2
wait_until 10 eval '[ "$(log_count "[clipboard] copy offered in the tray")" -gt "$offers" ]'
check "owner that stops answering: pasted and sent" paste_and_send
check_eq "owner that stops answering: the text is stored" '"Meeting notes (plain)"' "$(last_outbox_entry)"
check "owner that stops answering: the host logged the html it gave up" \
  log_has "[clipboard] the owner did not answer for html within 1000 ms: the text alone is pasted"
finish
