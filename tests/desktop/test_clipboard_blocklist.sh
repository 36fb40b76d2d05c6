#!/usr/bin/env bash
# Capture from the clipboard and the app blocklist in the real host: copies made with
# xclip in another program reach the service as captures of the clipboard channel with
# that program's name; a secret leaves no trace; in front of a listed program (an X
# client of WM_CLASS KeePassXC) the shortcut shows nothing and the clipboard is not
# read, and once the program is off the list the shortcut shows the card again; in
# "确认后收取" the copy waits in the tray menu for one click.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
tray_start
other_client_start
xterm -class KeePassXC -geometry 80x24+200+200 -title vault &
VAULT_PID=$!
track "$VAULT_PID"
wait_until 10 xdotool search --pid "$VAULT_PID" || { echo "desktop: the vault xterm did not map" >&2; exit 1; }
VAULT_WIN=$(xdotool search --pid "$VAULT_PID" | head -1)
vault_active() { [ "$(active_window)" = "$VAULT_WIN" ]; }
activate_vault() { xdotool windowactivate --sync "$VAULT_WIN" >/dev/null 2>&1; wait_until 5 vault_active; }

. "$(dirname "$0")/service_lib.sh"
service_start
service_sign_in "clip-$$@example.com"
api POST /api/me/settings '{"clipboard":"all","blocklist":["KeePassXC","Bitwarden"]}' >/dev/null || exit 1

host_start || exit 1
page_sign_in
check "the page puts the account's switches in force" \
  wait_until 20 log_has "[settings] capture settings: clipboard=all, 2 listed"
wait_until 20 shortcut_settled "Cmd+Shift+Space"

copy() { printf '%s' "$1" | xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 & COPY_PID=$!; track $COPY_PID; }
# The last copy's owner served its one request (and quit).
copy_served() { ! kill -0 "$COPY_PID" 2>/dev/null; }
clipboard_fragments() { api GET /api/fragments | jq -c '[(.fragments? // .)[] | select(.channel == "clipboard") | [.content, .sourceApp]]'; }
captured() { [ "$(log_count "[clipboard] captured a copy from XTerm")" -ge "$1" ]; }

# A listed program in front: no card, clipboard unread.
activate_vault
press_shortcut
check "the shortcut shows nothing over a listed program, and says why" \
  wait_until 10 log_has "[blocklist] capture not shown: KeePassXC is frontmost"
check "no card" window_unmapped capture
copy "vault entry note"
check "a copy in the listed program is not read" \
  wait_until 10 log_has "[blocklist] clipboard not read: KeePassXC is frontmost"

# Another program: captured at once, a secret dropped without a trace. The copy's
# owner answers one request and no more, as xclip -loops 1 does not answer one that
# reaches it while it quits: a capture that asked it twice would wait half a minute.
activate_other
copy "482913"
wait_until 10 copy_served
/usr/bin/python3 "$(dirname "$0")/clipboard_helper.py" --text "明天问老王预算" --answer-once >"$QLET_TMP/once.out" 2>&1 &
track $!
check "a copy elsewhere is captured at once" wait_until 10 captured 1
check "the service has it as a capture of the clipboard, with its program" \
  wait_until 20 eval '[ "$(clipboard_fragments)" = "[[\"明天问老王预算\",\"XTerm\"]]" ]'
check_eq "the secret copied before it left no line in the log" 1 "$(log_count "[clipboard]")"
check "and is nowhere in the log or the service" eval '! grep -q 482913 "$HOST_LOG" && ! api GET /api/fragments | grep -q 482913'

# An owner that never answers is given up on in a second, not the window system's half
# minute, and the copy after it is captured as usual.
/usr/bin/python3 "$(dirname "$0")/clipboard_helper.py" --text "没人回答" --answers 0 >"$QLET_TMP/never.out" 2>&1 &
track $!
check "an owner that never answers is given up on at once" \
  wait_until 5 log_has "[clipboard] copy not read: the owner did not answer for the text in time"
/usr/bin/python3 "$(dirname "$0")/clipboard_helper.py" --text "下一条照收" --answer-once >"$QLET_TMP/next.out" 2>&1 &
track $!
check "the copy after it is captured" wait_until 10 captured 2

# Off the list (kept with the account, read again by the page): the card shows.
api POST /api/me/settings '{"clipboard":"confirm","blocklist":["Bitwarden"]}' >/dev/null
page_eval main 'setTimeout(() => location.reload(), 0); return 1' >/dev/null
check "the page puts the new switches in force" \
  wait_until 20 log_has "[settings] capture settings: clipboard=confirm, 1 listed"
activate_vault
press_shortcut
check "removed from the list, the shortcut shows the card over it" wait_until 10 window_mapped capture
press_shortcut
wait_until 10 window_unmapped capture

# Confirm: the copy waits in the tray for one click.
activate_other
copy "周五前回复预算邮件"
offer_item='收下刚复制的：周五前回复预算邮件'
check "the copy is offered in the tray menu" \
  wait_until 10 eval '[ "$(tray_props | jq -r --arg l "$offer_item" "[.items[] | select(.label == \$l and .visible != false)] | length")" = 1 ]'
check_eq "and not captured before the click" 2 "$(log_count "[clipboard] captured a copy")"
tray_click "$offer_item"
check "one click captures it" wait_until 10 captured 3
check "the service has it too" wait_until 20 eval 'clipboard_fragments | grep -q 周五前回复预算邮件'
check "the offer leaves the menu" \
  wait_until 10 eval '[ "$(tray_props | jq -r --arg l "$offer_item" "[.items[] | select(.label == \$l and .visible != false)] | length")" = 0 ]'
finish
