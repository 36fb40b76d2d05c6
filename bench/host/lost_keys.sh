#!/usr/bin/env bash
# Keystrokes lost after the capture shortcut: the shortcut and a word sent in one burst of
# X key events (XTEST), the word DELAY ms after the shortcut, with the main window open,
# with it hidden, and right after start-up (the host just registered the shortcut, the pages
# still loading). A key is lost when it does not reach the card's editing area; keys that
# reached the program the user was in (an xterm writing what it receives to a file) are
# counted too. See README.md beside this file.
#
#   bench/host/lost_keys.sh                    TRIALS=10 per cell, DELAYS="0 20 50"
#   TRIALS=200 bench/host/lost_keys.sh
#   SITUATIONS=start-up DELAYS=20 bench/host/lost_keys.sh    one cell (runs can go side by side)
#   STOP_AT=$(date -d 10:30 +%s) TRIALS=200 bench/host/lost_keys.sh   as many trials as fit
#
# QLET_HOST_BIN is the host under test (default build/quillet); BEFORE_BIN, when set, is
# run through the same cells first, as the anchor.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
TRIALS=${TRIALS:-10}
DELAYS=${DELAYS:-0 20 50}
SITUATIONS=${SITUATIONS:-open hidden start-up}
WORD=${WORD:-quickbrownfox}
export QLET_HOST_BIN=$(realpath -m "${QLET_HOST_BIN:-$root/build/quillet}")
results=$(realpath -m "${QLET_BENCH_RESULTS:-$root/build/bench-lost-keys.json}")

if [ -z "${QLET_BENCH_IN_SESSION:-}" ]; then
  exec env QLET_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

. "$root/tests/desktop/behaviours_lib.sh"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
desktop_start
typed=$QLET_TMP/typed-into-xterm
: >"$typed"
xterm -geometry 80x24+40+40 -e sh -c "stty -icanon -echo; exec cat >>'$typed'" &
OTHER_PID=$!
track "$OTHER_PID"
wait_until 10 xdotool search --pid "$OTHER_PID" || { echo "bench: xterm did not map" >&2; exit 1; }
OTHER_WIN=$(xdotool search --pid "$OTHER_PID" | head -1)

# The card's text once it has stopped changing (keys may still be on their way).
settled_text() {
  local last="" now
  for _ in $(seq 40); do
    now=$(editor_text)
    # The whole word is all there can be; anything short of it may still be on its way.
    [ "$now" = "$WORD" ] && { echo "$now"; return; }
    [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return; }
    last=$now
    sleep 0.25
  done
  echo "$last"
}
# lost GOT: keys of $WORD missing from GOT (longest common subsequence).
lost_of() {
  /usr/bin/python3 -c '
import sys
a, b = sys.argv[1], sys.argv[2]
row = [0] * (len(b) + 1)
for x in a:
    prev = 0
    for j, y in enumerate(b):
        prev, row[j + 1] = row[j + 1], prev + 1 if x == y else max(row[j + 1], row[j])
print(len(a) - row[-1])' "$WORD" "$1"
}

start_host_quietly() {
  : >"$HOST_LOG"
  export QLET_HOOKS_DIR=$QLET_TMP/hooks
  mkdir -p "$QLET_HOOKS_DIR"
  env QLET_TEST_HOOKS="$QLET_HOOKS_DIR" "$1" >"$QLET_TMP/host.out" 2>&1 &
  QLET_HOST_PID=$!
  track "$QLET_HOST_PID"
}

# trial DELAY: one burst; prints "LOST LEAKED".
trial() {
  activate_other
  : >"$typed"
  if [ "$1" = 0 ]; then xdotool key super+shift+space type --delay 0 "$WORD"
  else xdotool key super+shift+space sleep "0.0$(printf %02d "$1")" type --delay 0 "$WORD"; fi
  wait_until 20 window_mapped capture
  wait_until 20 eval '[ -n "$(editor_text)" ]'
  local got leaked
  got=$(settled_text)
  leaked=$(wc -c <"$typed")
  clear_card
  xdotool key Escape
  wait_until 5 window_unmapped capture
  echo "$(lost_of "$got") $leaked $got"
}

rows=()
QLET_HOST_PID=
# Within a situation the delays take turns, trial by trial, so a run cut short by STOP_AT
# (epoch seconds; no new trial starts after it) leaves every cell with about as many trials.
run_cells() {  # run_cells LABEL BINARY
  local label=$1 bin=$2 situation delay n l k got
  local -A lost leaked trials bad
  for situation in $SITUATIONS; do
    for delay in $DELAYS; do lost[$delay]=0; leaked[$delay]=0; trials[$delay]=0; bad[$delay]=0; done
    for n in $(seq "$TRIALS"); do
      for delay in $DELAYS; do
        [ -n "${STOP_AT:-}" ] && [ "$(date +%s)" -ge "$STOP_AT" ] && break 2
        if [ "$situation" = start-up ] || [ -z "${QLET_HOST_PID:-}" ] || ! kill -0 "$QLET_HOST_PID" 2>/dev/null; then
          host_stop 2>/dev/null
          start_host_quietly "$bin"
          wait_until 30 log_has "[hotkey] 'Cmd+Shift+Space' registered"
          if [ "$situation" != start-up ]; then
            for page in main capture; do wait_until 30 _page_ready "$page"; done
            wait_until 20 shortcut_settled "Cmd+Shift+Space"
          fi
        fi
        if [ "$situation" = hidden ]; then window_op main hide; wait_until 5 window_unmapped main
        elif [ "$situation" = open ]; then window_op main show; wait_until 5 window_mapped main; fi
        read -r l k got < <(trial "$delay")
        lost[$delay]=$((lost[$delay] + l)); leaked[$delay]=$((leaked[$delay] + k)); trials[$delay]=$((trials[$delay] + 1))
        [ "$l" -gt 0 ] && bad[$delay]=$((bad[$delay] + 1))
        echo "bench: trial $n, $label main $situation, ${delay} ms: $l lost, $k reached the xterm; the card had '$got'" >&2
      done
    done
    for delay in $DELAYS; do
      echo "bench: $label main $situation, ${delay} ms: ${lost[$delay]} of $((trials[$delay] * ${#WORD})) keys lost" \
        "(${bad[$delay]} of ${trials[$delay]} trials), ${leaked[$delay]} reached the xterm" >&2
      rows+=("$(jq -nc --arg host "$label" --arg main "$situation" --argjson delay "$delay" \
        --argjson trials "${trials[$delay]}" --argjson keys "$((trials[$delay] * ${#WORD}))" --argjson lost "${lost[$delay]}" \
        --argjson bad "${bad[$delay]}" --argjson leaked "${leaked[$delay]}" \
        '{host: $host, main: $main, delayMs: $delay, trials: $trials, keys: $keys, lost: $lost, trialsWithLoss: $bad, leakedToOther: $leaked}')")
    done
  done
  host_stop 2>/dev/null
  QLET_HOST_PID=
}

[ -n "${BEFORE_BIN:-}" ] && run_cells before "$(realpath "$BEFORE_BIN")"
run_cells ours "$QLET_HOST_BIN"

printf '%s\n' "${rows[@]}" | jq -s --arg load "$load_before / $(cut -d' ' -f1-3 /proc/loadavg)" \
  --arg word "$WORD" '{load: $load, word: $word, cells: .}' | tee "$results"
