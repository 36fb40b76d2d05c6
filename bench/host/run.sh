#!/usr/bin/env bash
# Host benchmark under Xvfb + openbox (see README.md beside this file):
#   1. shortcut latency: X key event -> capture window active, and -> the
#      capture page's editor focused (p50/p95 over PRESSES presses);
#   2. start-up to both pages loaded, and PSS of the host with its web and
#      network processes, for our page and for the same host embedding an
#      empty page, alternated ROUNDS times in one run; medians and ratios.
#
#   bench/host/run.sh                 PRESSES=60 ROUNDS=5 by default
#
# QLET_HOST_BIN is the host under test (default build/quillet). The empty-
# page host is built into QLET_BENCH_EMPTY_BUILD (default build/bench-empty-page).
# Results go to QLET_BENCH_RESULTS (default build/bench-host.json) and are printed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
PRESSES=${PRESSES:-60}
ROUNDS=${ROUNDS:-5}
export QLET_HOST_BIN=$(realpath -m "${QLET_HOST_BIN:-$root/build/quillet}")
empty_build=$(realpath -m "${QLET_BENCH_EMPTY_BUILD:-$root/build/bench-empty-page}")
results=$(realpath -m "${QLET_BENCH_RESULTS:-$root/build/bench-host.json}")

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${QLET_BENCH_IN_SESSION:-}" ]; then
  exec env QLET_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

. "$here/measure_lib.sh"
# The same host with an empty page embedded instead of ours (empty-page/).
build_empty_host() {
  local page=$empty_build/empty-page
  mkdir -p "$page" && rm -rf "${page:?}/"* && cp "$here"/empty-page/* "$page/" || return 1
  build_host_with_page "$empty_build" "$page"
}
echo "bench: building the empty-page host in $empty_build" >&2
build_empty_host || { echo "bench: cannot build the empty-page host" >&2; exit 1; }
EMPTY_HOST_BIN=$empty_build/quillet

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
. "$root/tests/desktop/behaviours_lib.sh"
desktop_start
other_client_start

# The reference service, if it runs, so our page's requests are answered.
server=${QLET_SERVER_BIN:-$root/build/quillet-server}
service="none"
if curl -s -o /dev/null -m 2 http://127.0.0.1:47780/api/app-version; then
  service="already running"
else
  "$server" --port 47780 --data "$QLET_TMP/server" >"$QLET_TMP/server.out" 2>&1 &
  track $!
  wait_until 5 curl -fs -o /dev/null http://127.0.0.1:47780/api/app-version && service="reference service"
fi

# --- 1. shortcut latency ----------------------------------------------------
# press_latency BINARY NAME [--active-only]: prints the figures of PRESSES presses.
press_latency() {
  fresh_dirs "$2"
  QLET_HOST_BIN=$1 host_start >&2 || return 1
  wait_until 10 log_has "registered"
  # The first show realises the capture window; measure from then on.
  press_shortcut; wait_until 5 window_mapped capture; press_shortcut; wait_until 5 window_unmapped capture
  /usr/bin/python3 "$here/press_latency.py" "$(win_id capture)" "$OTHER_WIN" "$QLET_HOOKS_DIR" "$PRESSES" \
    "$QLET_TMP/$2.json" "${@:3}"
  local status=$?
  host_stop
  return $status
}
latency=$(press_latency "$QLET_HOST_BIN" latency) || { echo "bench: latency run failed" >&2; exit 1; }
# The anchor: the same shell showing its card with the empty page in it.
latency_anchor=$(press_latency "$EMPTY_HOST_BIN" latency-anchor --active-only) ||
  { echo "bench: anchor latency run failed" >&2; exit 1; }

# --- 2. start-up and memory -------------------------------------------------
: >"$QLET_TMP/rounds"
for round in $(seq "$ROUNDS"); do
  for variant in ours empty; do
    bin=$QLET_HOST_BIN
    [ "$variant" = empty ] && bin=$EMPTY_HOST_BIN
    line=$(measure "$bin" "$variant-$round") || { echo "bench: launch of $variant failed" >&2; tail -5 "$QLET_TMP/host.out" >&2; exit 1; }
    echo "$variant $line" | tee -a "$QLET_TMP/rounds" >&2
  done
done

field() { awk -v v="$1" -v f="$2" '$1 == v {print $f}' "$QLET_TMP/rounds"; }
ours_ms=$(field ours 2 | median); empty_ms=$(field empty 2 | median)
ours_kib=$(field ours 3 | median); empty_kib=$(field empty 3 | median)
empty_title=$(field empty 9 | sort -u | tr -d '\n')
breakdown() {  # medians per process kind, MiB
  printf '{"host":%s,"web":%s,"web_anon":%s,"network":%s,"other":%s}' "$(field "$1" 4 | median | mib)" \
    "$(field "$1" 5 | median | mib)" "$(field "$1" 8 | median | mib)" "$(field "$1" 6 | median | mib)" \
    "$(field "$1" 7 | median | mib)"
}

jq -n --argjson latency "$latency" --argjson latency_anchor "$latency_anchor" --arg service "$service" --arg empty_title "$empty_title" \
  --arg load "$load_before -> $(cut -d' ' -f1-3 /proc/loadavg)" \
  --argjson ours_parts "$(breakdown ours)" --argjson empty_parts "$(breakdown empty)" \
  --argjson rounds "$ROUNDS" --argjson ours_ms "$ours_ms" --argjson empty_ms "$empty_ms" \
  --argjson ours_kib "$ours_kib" --argjson empty_kib "$empty_kib" '{
    load_average: $load,
    latency: $latency,
    latency_empty_page: $latency_anchor,
    startup: {rounds: $rounds, service: $service, empty_page_title: $empty_title,
              ours_ms: $ours_ms, empty_ms: $empty_ms, ratio: (($ours_ms / $empty_ms * 100 | round) / 100)},
    pss: {ours_mib: (($ours_kib / 1024 * 10 | round) / 10), empty_mib: (($empty_kib / 1024 * 10 | round) / 10),
          ratio: (($ours_kib / $empty_kib * 100 | round) / 100),
          ours_by_process_mib: $ours_parts, empty_by_process_mib: $empty_parts}
  }' | { mkdir -p "$(dirname "$results")"; tee "$results"; }
