#!/usr/bin/env bash
# Captures against crashes: each capture is typed into the card and sent with Ctrl+Enter,
# then (a) the web process or (b) the whole program (host, web and network processes) is
# killed STEP ms later, with the service up, down (offline), or stopped in the middle of the
# send (stalled: the request is read by the kernel, the service answers only after the kill).
# The program is brought back after every kill; at the end, with everything back up, the
# service is asked for every capture: none may be missing (unless it is still the card's
# unsent text, which the user sees again) and none may be there twice. See README.md.
#
#   bench/host/crash_harness.sh                  PER_CELL=2 (2 x 3 x 6 cells)
#   PER_CELL=6 bench/host/crash_harness.sh       216 captures
#   STOP_AT=$(date -d 10:30 +%s) PER_CELL=6 ...  as many rounds as fit
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
PER_CELL=${PER_CELL:-2}
MODES=${MODES:-web app}
CONDITIONS=${CONDITIONS:-online offline stalled}
STEPS=${STEPS:-0 5 50 200 600 2000}
export QLET_HOST_BIN=$(realpath -m "${QLET_HOST_BIN:-$root/build/quillet}")
results=$(realpath -m "${QLET_BENCH_RESULTS:-$root/build/bench-crash.json}")

# The page speaks to the service on the build's fixed port, which anyone else running the
# service here may hold: the run gets a loopback of its own when a network namespace can be
# made (as root, or through a user namespace), and else shares the machine's.
if [ -z "${QLET_BENCH_NETNS:-}" ]; then
  export QLET_BENCH_NETNS=1
  own_net=(unshare -n)
  [ "$(id -u)" = 0 ] || own_net=(unshare -rn)
  if "${own_net[@]}" true 2>/dev/null; then
    exec "${own_net[@]}" sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
  fi
  echo "bench: no network namespace here; sharing port 47780 with the machine" >&2
fi
if [ -z "${QLET_BENCH_IN_SESSION:-}" ]; then
  exec env QLET_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

. "$root/tests/desktop/behaviours_lib.sh"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
desktop_start
other_client_start
. "$root/tests/desktop/service_lib.sh"
service_start
service_pid() { pgrep -f "quillet-server --port 47780 --data $QLET_TMP/server" | head -1; }
service_sign_in "crash-$$@example.com"
host_start || exit 1
page_sign_in >/dev/null
wait_until 20 shortcut_settled "Cmd+Shift+Space"

# relaunch: the program started again after a kill; a loaded machine can keep a page from
# loading in host_start's time, which is no crash result: such a launch is ended and retried.
relaunch() {
  local try
  for try in 1 2 3; do
    host_start >/dev/null && return 0
    echo "bench: launch $try did not load its pages; again" >&2
    kill_app
  done
  return 1
}
pages_ready() { _page_ready main && _page_ready capture; }
main_settled() {
  [ "$(page_eval main 'return JSON.parse(localStorage.getItem("qlet.outbox") || "[]").length' 2>/dev/null)" = 0 ] &&
    [ ! -s "$(capture_journal)" ]
}

texts=$QLET_TMP/texts.tsv  # mode condition step text draft killed-after-ms
: >"$texts"
# Every cell once per round, so a run cut short by STOP_AT (epoch seconds; no capture
# starts after it) still covers them all.
n=0
for _ in $(seq "$PER_CELL"); do
  for mode in $MODES; do
    for condition in $CONDITIONS; do
      for step in $STEPS; do
        [ -n "${STOP_AT:-}" ] && [ "$(date +%s)" -ge "$STOP_AT" ] && break 4
        n=$((n + 1))
        text="crash $mode $condition $step $n $RANDOM"
        activate_other
        press_shortcut
        wait_until 10 window_mapped capture && wait_until 10 editor_focused || { echo "bench: the card did not come up" >&2; }
        clear_card
        xdotool type --delay 0 "$text"
        wait_until 10 eval '[ "$(editor_text)" = "$text" ]'
        case $condition in
          offline) kill "$(service_pid)"; wait_until 10 eval '[ -z "$(service_pid)" ]' ;;
          stalled) kill -STOP "$(service_pid)" ;;
        esac
        # The processes to kill are named before the key goes out, so the kill follows the
        # key's delivery by STEP ms and nothing else.
        if [ "$mode" = web ]; then victims=$(web_process_pid)
        else victims="$QLET_HOST_PID $(pgrep -P "$QLET_HOST_PID" | tr '\n' ' ')"; fi
        killed_after=$(/usr/bin/python3 "$here/key_then_kill.py" "$step" $victims)
        for pid in $victims; do wait_until 5 eval '! kill -0 '"$pid"' 2>/dev/null'; done
        [ "$mode" = app ] && { wait "$QLET_HOST_PID" 2>/dev/null || true; }
        case $condition in
          offline)
            service_start
            # The port is shared with whoever else runs the service here: a run that lost it
            # to another service measures nothing.
            [ -n "$(service_pid)" ] || { echo "bench: another service took port 47780; rerun" >&2; exit 1; } ;;
          stalled) kill -CONT "$(service_pid)" ;;
        esac
        if [ "$mode" = app ]; then relaunch || exit 1
        else wait_until 20 eval '[ -n "$(web_process_pid)" ] && pages_ready'; fi
        draft=0
        [ "$(capture_draft | grep -cF "$text")" -gt 0 ] && draft=1
        clear_card
        window_mapped capture && { xdotool key Escape; wait_until 5 window_unmapped capture; }
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$mode" "$condition" "$step" "$text" "$draft" "$killed_after" >>"$texts"
        echo "bench: $n $mode $condition ${step} ms (killed after $killed_after ms) draft=$draft" >&2
      done
    done
  done
done

# Everything back up: the main window sends what it holds; then the service is asked.
check_settled() { main_settled; }
wait_until 120 check_settled || echo "bench: the outbox or the journal did not empty" >&2
sleep 2
api GET "/api/fragments?limit=5000" | jq -r '.. | objects | select(.content? != null) | .content' >"$QLET_TMP/on-service.txt"

/usr/bin/python3 - "$texts" "$QLET_TMP/on-service.txt" "$load_before / $(cut -d' ' -f1-3 /proc/loadavg)" <<'PY' | tee "$results"
import collections, json, statistics, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
stored = collections.Counter(l.rstrip("\n") for l in open(sys.argv[2]))
cells = collections.OrderedDict()
killed = collections.defaultdict(list)
for mode, condition, step, text, draft, killed_after in rows:
    c = cells.setdefault((mode, condition, int(step)), {"captures": 0, "once": 0, "twice": 0, "draft": 0, "lost": 0})
    c["captures"] += 1
    killed[mode, condition, int(step)].append(float(killed_after or "nan"))
    k = stored[text]
    if k == 1: c["once"] += 1
    elif k > 1: c["twice"] += 1
    elif draft == "1": c["draft"] += 1
    else: c["lost"] += 1
total = {k: sum(c[k] for c in cells.values()) for k in ("captures", "once", "twice", "draft", "lost")}
print(json.dumps({"load": sys.argv[3], "total": total,
                  "cells": [dict(kill=m, service=cond, afterMs=s, killedAfterMsMedian=statistics.median(killed[m, cond, s]), **c)
                            for (m, cond, s), c in cells.items()]}, indent=1))
PY
