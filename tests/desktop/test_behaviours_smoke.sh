#!/usr/bin/env bash
# QLET_SMOKE=1: the network probe against the service and one automatic
# show/hide cycle of the capture window.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
# The probe asks the build's service base URL (the reference service on
# 127.0.0.1:47780 by default); start one there unless something answers.
port=47780
server=${QLET_SERVER_BIN:-$QLET_ROOT/build/quillet-server}
expected_status=200
if curl -s -o /dev/null -m 2 "http://127.0.0.1:$port/api/app-version"; then
  expected_status=  # someone else's service: any status is its answer
else
  "$server" --port "$port" --data "$QLET_TMP/server" >"$QLET_TMP/server.out" 2>&1 &
  track $!
  wait_until 10 curl -fs -o /dev/null "http://127.0.0.1:$port/api/app-version" ||
    { echo "desktop: the reference service did not start" >&2; exit 1; }
fi

host_start QLET_SMOKE=1
check "the switch is logged" wait_until 5 log_has "[smoke] QLET_SMOKE=1 -> boot probes on"
check "the probe reaches the service" wait_until 15 log_has "[spike] net probe: HTTP ${expected_status}"
check "the capture window is shown by the cycle" wait_until 10 window_mapped capture
check "and hidden again" wait_until 10 window_unmapped capture
check "the cycle is logged" wait_until 5 log_has "[spike] capture auto show/hide cycle done"
check_eq "one show" 1 "$(log_count "capture show (")"
check "the hide saved the position" test -s "$XDG_CONFIG_HOME/com.quillet.app/capture-pos.json"
check_eq "the smoke lines come once" 1 "$(log_count "[smoke]")"
finish
