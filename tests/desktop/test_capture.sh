#!/usr/bin/env bash
# The whole capture road on the desktop: the shortcut over another application, typing,
# Ctrl+Enter, the confirmation, the hide with the focus handed back, and the capture in the
# main window's outbox. Also: unsent text survives a hide and the next showing focuses it.
. "$(dirname "$0")/behaviours_lib.sh"

outbox_contents() { page_eval main 'return JSON.parse(localStorage.getItem("qlet.outbox") || "[]").map((e) => e.content)'; }
outbox_count() { page_eval main 'return JSON.parse(localStorage.getItem("qlet.outbox") || "[]").length'; }
handovers_left() { page_eval main 'return Object.keys(localStorage).filter((k) => k.startsWith("qlet.handover.")).length'; }
editor_text() { capture_eval 'return document.querySelector("[contenteditable]").textContent'; }

desktop_start
other_client_start
host_start
check "the capture shortcut is registered" wait_until 10 log_has "[hotkey] 'Cmd+Shift+Space' registered"
wait_until 20 shortcut_settled "Cmd+Shift+Space"

activate_other
press_shortcut
check "the shortcut shows the capture window" wait_until 5 window_mapped capture
check "the editing area has the keyboard focus" wait_until 5 editor_focused
check_eq "the header shows the shortcut" '"Super + Shift + Space"' \
  "$(capture_eval 'return document.querySelector("[data-testid=capture-shortcut]").textContent')"

# The confirmation lasts 700 ms: a watcher in the page notes that it appeared.
capture_eval 'window.__confirmed = false;
  new MutationObserver(() => { if (document.body.innerText.includes("已记下 · 稍后自动整理")) window.__confirmed = true; })
    .observe(document.body, { subtree: true, childList: true, characterData: true });
  return true' >/dev/null
xdotool type --delay 40 "buy oat milk"
# xdotool is done once the X server has the keys; the page gets them a little later.
wait_until 5 eval '[ "$(editor_text)" = "\"buy oat milk\"" ]'
check_eq "the typed text is in the editing area" '"buy oat milk"' "$(editor_text)"
xdotool key ctrl+Return
check "the confirmation shows" wait_until 3 eval '[ "$(capture_eval "return window.__confirmed")" = true ]'
check "the capture window hides after the send" wait_until 5 window_unmapped capture
check "the other client is active again" wait_until 5 other_active
check "the main window's outbox has the capture" \
  wait_until 5 eval 'outbox_contents | grep -qF "\"buy oat milk\""'
check_eq "no hand-over is left behind" 0 "$(handovers_left)"
check_eq "the composer is empty after the send" '""' "$(editor_text)"

# Unsent text stays between showings, and each showing focuses the editing area again.
press_shortcut
check "the shortcut shows it again" wait_until 5 window_mapped capture
check "the editing area is focused again" wait_until 5 editor_focused
xdotool type --delay 40 "half a thought"
press_shortcut
check "a second press hides it" wait_until 5 window_unmapped capture
check "and hands the focus back" wait_until 5 other_active
press_shortcut
check "shown a third time" wait_until 5 window_mapped capture
check "focused a third time" wait_until 5 editor_focused
check_eq "the unsent text is still there" '"half a thought"' "$(editor_text)"
check_eq "nothing unsent reached the outbox" 1 "$(outbox_count)"
finish
