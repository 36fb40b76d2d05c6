#!/usr/bin/env bash
# A capture is on disk when "已记下" shows: the whole program killed right after the
# confirmation, with the service stalled on the send, still delivers it once the program
# starts again, and only once; the host's journal then forgets it. A crash of the web
# process alone loses nothing either.
. "$(dirname "$0")/behaviours_lib.sh"

confirmed() { [ "$(capture_eval 'return window.__confirmed === true')" = true ]; }
# on_service TEXT: how many fragments of the account hold exactly TEXT.
on_service() { api GET "/api/fragments?limit=5000" | jq --arg t "$1" '[.. | objects | select(.content? == $t)] | length'; }

desktop_start
other_client_start
. "$(dirname "$0")/service_lib.sh"
service_start
SERVICE_PID=$(pgrep -f "quillet-server --port 47780 --data $QLET_TMP/server")
service_sign_in "journal-$$@example.com"
host_start || exit 1
page_sign_in
wait_until 20 shortcut_settled "Cmd+Shift+Space"

# capture_and_wait TEXT: shows the card, types TEXT, sends, and waits for the confirmation.
capture_and_wait() {
  activate_other
  press_shortcut
  wait_until 5 window_mapped capture && wait_until 5 editor_focused || return 1
  capture_eval 'window.__confirmed = false;
    new MutationObserver(() => { if (document.body.innerText.includes("已记下")) window.__confirmed = true; })
      .observe(document.body, { subtree: true, childList: true, characterData: true }); return 1' >/dev/null
  xdotool type --delay 20 "$1"
  xdotool key ctrl+Return
  wait_until 5 confirmed
}

text="taken just before the crash"
kill -STOP "$SERVICE_PID"
check "confirmed while the service hangs" capture_and_wait "$text"
check "the journal holds it when the confirmation shows" journal_has "$text"
kill_app
kill -CONT "$SERVICE_PID"
host_start || exit 1
check "after the restart the service has it" wait_until 20 eval '[ "$(on_service "$text")" -ge 1 ]'
check "the journal forgets it once the service has it" wait_until 10 eval '! journal_has "$text"'
check_eq "exactly once" 1 "$(on_service "$text")"
check_eq "and the card does not bring the sent text back" "" "$(editor_text)"

text="taken before the web process died"
wait_until 20 shortcut_settled "Cmd+Shift+Space"
check "confirmed" capture_and_wait "$text"
check "the web process is restarted" crash_web_process
check "the service has it" wait_until 20 eval '[ "$(on_service "$text")" -ge 1 ]'
check_eq "once" 1 "$(on_service "$text")"
check "and the journal is empty again" wait_until 10 eval '[ ! -s "$(capture_journal)" ]'
finish
