#!/usr/bin/env bash
# The desktop app against a bare two-window WebKitGTK shell (bare_shell.cpp),
# under Xvfb + openbox (see README.md beside this file):
#   - start: process start -> stream painted (the app, signed in, a snapshot
#     of FRAGMENTS fragments) against start -> both pages loaded (bare shell);
#   - PSS of the host + web + network processes 5 s after that;
#   - CPU-seconds of the whole process tree in the first 10 s;
#   - key -> second window active, p50/p95, for both.
# Variants run in rotated order for ROUNDS rounds; medians, min-max spread,
# per-round ratios, the load average of each round.
#
#   bench/host/against_bare.sh            ROUNDS=7 PRESSES=40 FRAGMENTS=2000
#   APP_ENV="VAR=VALUE ..." LATENCY=0 bench/host/against_bare.sh   (the app with
#     extra environment, e.g. to try a WebKit switch; no latency stage)
#   ROUNDS=0 bench/host/against_bare.sh   (key -> second window active only)
#   BEFORE_BIN=old/quillet bench/host/against_bare.sh   (another build of the app,
#     built for the same service port, as a fourth variant of every round)
#
# The app is built into QLET_BENCH_APP_BUILD (default build/bench-app) with
# the service at 127.0.0.1:QLET_BENCH_PORT (default 47791, so the desktop
# tests keep 47780); the bare shell comes from that tree too. Results go to
# QLET_BENCH_RESULTS (default build/bench-against-bare.json) and are printed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
ROUNDS=${ROUNDS:-7}
PRESSES=${PRESSES:-40}
FRAGMENTS=${FRAGMENTS:-2000}
APP_ENV=${APP_ENV:-}
BEFORE_BIN=${BEFORE_BIN:-}
LATENCY=${LATENCY:-1}
PROBE_DIR=${PROBE_DIR:-}
port=${QLET_BENCH_PORT:-47791}
app_build=$(realpath -m "${QLET_BENCH_APP_BUILD:-$root/build/bench-app}")
results=$(realpath -m "${QLET_BENCH_RESULTS:-$root/build/bench-against-bare.json}")

# summarise ROUNDS_FILE LATENCY_JSON LOAD_TEXT FRAGMENTS: the figures as JSON.
summarise() {
  jq -R -s --argjson latency "$2" --arg load "$3" --argjson fragments "$4" '
  def median: sort | if length == 0 then null elif length % 2 == 1 then .[(length - 1) / 2] else (.[length / 2 - 1] + .[length / 2]) / 2 end;
  def r1: (. * 10 | round) / 10;
  def r2: (. * 100 | round) / 100;
  def figure: if length == 0 then null else {median: (median | r1), min: (min | r1), max: (max | r1)} end;
  [split("\n")[] | select(length > 0) | split(" ") | select(length >= 11) | {round: (.[0] | tonumber), variant: .[1],
    ready_ms: (.[2] | tonumber), cpu_s: (.[3] | tonumber), load1: (.[4] | tonumber), pss_mib: ((.[5] | tonumber) / 1024),
    host_mib: ((.[6] | tonumber) / 1024), web_mib: ((.[7] | tonumber) / 1024), network_mib: ((.[8] | tonumber) / 1024),
    web_anon_mib: ((.[10] | tonumber) / 1024)} | select(.ready_ms > 0 and .web_mib > 0)] as $rows
  | ($rows | group_by(.variant) | map({key: .[0].variant, value: {
      ready_ms: (map(.ready_ms) | figure), pss_mib: (map(.pss_mib) | figure), cpu_s: (map(.cpu_s) | figure),
      host_mib: (map(.host_mib) | median | r1), web_mib: (map(.web_mib) | median | r1),
      web_anon_mib: (map(.web_anon_mib) | median | r1), network_mib: (map(.network_mib) | median | r1)}}) | from_entries) as $by
  # Per-round ratios of an app build to an anchor (rounds that have both): their median and spread.
  | ($rows | map(.round) | unique) as $rounds
  | def ratios($app; $anchor; $f): [$rounds[] as $r | ($rows | map(select(.round == $r)))
      | [map(select(.variant == $app))[0], map(select(.variant == $anchor))[0]] | select(.[0] and .[1])
      | .[0][$f] / .[1][$f]]
      | if length == 0 then null else {median: (median | r2), min: (min | r2), max: (max | r2)} end;
  def against($app; $anchor): {start: ratios($app; $anchor; "ready_ms"), pss: ratios($app; $anchor; "pss_mib"),
      web_anon: ratios($app; $anchor; "web_anon_mib"), cpu: ratios($app; $anchor; "cpu_s")};
  {load_average: $load, round_load1: ($rows | map(.load1) | figure), rounds: ($rounds | length), fragments: $fragments,
   variants: $by,
   ratio_to_bare: against("app"; "bare"), ratio_to_bare_cpu: against("app"; "bare-cpu"),
   before_ratio_to_bare: (if $by.before then against("before"; "bare") else null end),
   before_ratio_to_bare_cpu: (if $by.before then against("before"; "bare-cpu") else null end),
   key_to_active_ms: (if $latency.app and $latency.bare then $latency + {p95_ratio: (($latency.app.p95 / $latency.bare.p95) | r2)}
     + (if $latency.before then {before_p95_ratio: (($latency.before.p95 / $latency.bare.p95) | r2)} else {} end) else null end),
   rows: $rows}' "$1"
}
# A kept rows file summarised again (without latency figures):
#   bench/host/against_bare.sh --summarise build/bench-against-bare.rounds
if [ "${1:-}" = --summarise ]; then summarise "$2" '{}' "(from $2)" "$FRAGMENTS"; exit; fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${QLET_BENCH_IN_SESSION:-}" ]; then
  exec env QLET_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

echo "bench: building the app (service on port $port) and the bare shell in $app_build" >&2
cmake -S "$root" -B "$app_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLET_SERVICE_BASE_URL="http://127.0.0.1:$port" >/dev/null &&
  MAKEFLAGS="-l $(nproc)" cmake --build "$app_build" -j "$("$root/scripts/build-jobs.sh")" --target quillet quillet-server bench_bare_shell >/dev/null ||
  { echo "bench: build failed" >&2; exit 1; }
APP_BIN=$app_build/quillet
BARE_BIN=$app_build/bench/host/bench_bare_shell

. "$here/measure_lib.sh"
. "$root/tests/desktop/behaviours_lib.sh"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
desktop_start
other_client_start

# --- the service with one organised account --------------------------------
base=http://127.0.0.1:$port
curl -s -o /dev/null -m 2 "$base/api/app-version" && { echo "bench: port $port is taken" >&2; exit 1; }
"$app_build/quillet-server" --port "$port" --data "$QLET_TMP/server" --dev --dev-codes "$QLET_TMP/codes.jsonl" \
  --process-delay-ms 0 --deep-delay-ms 0 >"$QLET_TMP/server.out" 2>&1 &
track $!
wait_until 10 curl -fs -o /dev/null "$base/api/app-version" || { echo "bench: the service did not start" >&2; exit 1; }
echo "bench: seeding $FRAGMENTS fragments" >&2
account=$(node "$here/seed.mjs" "$base" "$QLET_TMP/codes.jsonl" "$FRAGMENTS") || { echo "bench: seeding failed" >&2; exit 1; }
email=$(jq -r .email <<<"$account")
token=$(jq -r .token <<<"$account")

# --- a signed-in profile holding the snapshot, copied for every launch ------
snapshot_count="const s = localStorage.getItem('qlet.cache.v1:$email'); return s ? JSON.parse(s).fragments.length : 0"
fresh_dirs template
QLET_HOST_BIN=$APP_BIN host_start || exit 1
page_eval main "localStorage.setItem('qlet.token', '$token'); localStorage.setItem('qlet.email', '$email');
  setTimeout(() => location.reload(), 0); return 1" >/dev/null
wait_until 60 eval '[ "$(page_eval main "$snapshot_count" 2)" -ge '"$FRAGMENTS"' ]' ||
  { echo "bench: the app never held the snapshot" >&2; exit 1; }
saved_at_now="return JSON.parse(localStorage.getItem('qlet.cache.v1:$email')).savedAt"
saved_at=$(page_eval main "$saved_at_now" | jq -r .)
wait_until 30 local_storage_has "$saved_at" || { echo "bench: the snapshot never reached the disk" >&2; exit 1; }
host_stop
# The start right after the sign-in saves revision 0 in the service's order;
# the next start's delta sync is a reset (the same order, the revision set);
# only the one after it sorts the list, as every later start finds it. Two
# more starts, so that every launch begins from that snapshot.
saved_again() { local now; now=$(page_eval main "$saved_at_now" 2 2>/dev/null | jq -r .); [[ "$now" =~ ^2 && "$now" != "$saved_at" ]]; }
for _ in 1 2; do
  QLET_HOST_BIN=$APP_BIN host_start || exit 1
  wait_until 20 saved_again
  saved_at=$(page_eval main "$saved_at_now" | jq -r .)
  wait_until 30 local_storage_has "$saved_at" || { echo "bench: the snapshot never reached the disk" >&2; exit 1; }
  host_stop
done
template=$HOME

# --- one launch -------------------------------------------------------------
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# CPU-seconds (user + system, with waited-for children) of the process tree.
cpu_seconds() {
  local pid ticks=0 t
  for pid in $(descendants "$1"); do
    t=$(awk '{sub(/.*\) /, ""); print $12 + $13 + $14 + $15}' "/proc/$pid/stat" 2>/dev/null) && ticks=$((ticks + ${t:-0}))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.2f", t / hz}'
}
# PROBE_DIR: each launch's smaps at the PSS reading and per-thread CPU at 10 s,
# as DIR/TAG-PROCESS.smaps and DIR/TAG.threads ("PROCESS THREAD CPU_S" lines).
keep_smaps() {
  local pid
  mkdir -p "$(dirname "$2")"
  for pid in $(descendants "$1"); do
    cp "/proc/$pid/smaps" "$2-$(tr -c 'A-Za-z0-9\n' _ <"/proc/$pid/comm" | head -c 15).smaps" 2>/dev/null
  done
}
keep_thread_cpu() {
  local pid task
  for pid in $(descendants "$1"); do
    for task in /proc/"$pid"/task/*; do
      awk -v p="$(cat "/proc/$pid/comm")" -v t="$(cat "$task/comm")" -v hz="$(getconf CLK_TCK)" \
        '{sub(/.*\) /, ""); gsub(/ /, "_", p); gsub(/ /, "_", t); printf "%s %s %.2f\n", p, t, ($12 + $13) / hz}' "$task/stat" 2>/dev/null
    done
  done >"$2.threads"
}
sleep_until_ms() { local left=$(($1 - $(now_ms))); [ "$left" -gt 0 ] && sleep "$(awk -v l="$left" 'BEGIN {print l / 1000}')"; }
bare_loaded() { [ "$(grep -c '^loaded ' "$QLET_TMP/bare.out")" -ge 2 ]; }
is_app() { [ "$1" = app ] || [ "$1" = before ]; }
app_bin() { if [ "$1" = before ]; then echo "$BEFORE_BIN"; else echo "$APP_BIN"; fi; }
painted_mark='const m = performance.getEntriesByName("qlet:stream-painted")[0]; return m ? Math.round(performance.timeOrigin + m.startTime) : 0'

# launch VARIANT TAG: prints "READY_MS CPU_S LOAD1 PSS_TOTAL PSS_HOST PSS_WEB PSS_NETWORK PSS_OTHER WEB_ANON"
launch() {
  local variant=$1 tag=$2 t0 ready pid pss painted load1
  fresh_dirs "$tag"
  load1=$(cut -d' ' -f1 /proc/loadavg)
  if is_app "$variant"; then
    rm -rf "$HOME" && cp -a "$template" "$HOME"
    t0=$(now_ms)
    # shellcheck disable=SC2086 # APP_ENV is a list of VAR=VALUE words
    QLET_HOST_BIN=$(app_bin "$variant") host_start $APP_ENV >&2 || return 1
    pid=$QLET_HOST_PID
    # A page that is busy may not answer in time: ask until it gives the stamp.
    painted=0
    for _ in $(seq 150); do
      painted=$(page_eval main "$painted_mark" 5 2>/dev/null)
      [[ "$painted" =~ ^[1-9][0-9]*$ ]] && break
      painted=0; sleep 0.2
    done
    [ "$painted" != 0 ] || { echo "bench: no stream painted" >&2; return 1; }
    ready=$((painted - t0))
  else
    t0=$(now_ms)
    if [ "$variant" = bare-cpu ]; then
      WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 "$BARE_BIN" >"$QLET_TMP/bare.out" 2>&1 &
    else
      "$BARE_BIN" >"$QLET_TMP/bare.out" 2>&1 &
    fi
    pid=$!
    wait_until 30 bare_loaded || { echo "bench: the bare shell did not load" >&2; kill "$pid"; return 1; }
    ready=$(($(awk '/^loaded / {if ($3 > m) m = $3} END {printf "%.0f", m}' "$QLET_TMP/bare.out") - t0))
  fi
  sleep_until_ms $((t0 + ready + 5000))
  pss=$(pss_kib "$pid")
  [ -n "$PROBE_DIR" ] && keep_smaps "$pid" "$PROBE_DIR/$tag"
  sleep_until_ms $((t0 + 10000))
  [ -n "$PROBE_DIR" ] && keep_thread_cpu "$pid" "$PROBE_DIR/$tag"
  echo "$ready $(cpu_seconds "$pid") $load1 $pss"
  if is_app "$variant"; then
    local held
    held=$(page_eval main "$snapshot_count")
    [ "$held" -ge "$FRAGMENTS" ] || echo "bench: the app held $held fragments, not $FRAGMENTS" >&2
    host_stop
  else
    kill "$pid"; wait "$pid" 2>/dev/null || true
  fi
}

variants=(app bare bare-cpu)
[ -n "$BEFORE_BIN" ] && variants+=(before)
: >"$QLET_TMP/rounds"; mkdir -p "$(dirname "$results")"; : >"${results%.json}.rounds"
for round in $(seq "$ROUNDS"); do
  for i in "${!variants[@]}"; do
    variant=${variants[$(((i + round) % ${#variants[@]}))]}
    line=$(launch "$variant" "$variant-$round") || { echo "bench: launch of $variant failed" >&2; tail -5 "$QLET_TMP/host.out" >&2; exit 1; }
    # A launch whose pages never ran (no start time, no web process) is left out.
    read -r ready _ _ _ _ web _ <<<"$line"
    if [ "$ready" -le 0 ] || [ "$web" -eq 0 ]; then echo "bench: round $round, $variant left out: $line" >&2; continue; fi
    echo "$round $variant $line" | tee -a "$QLET_TMP/rounds" "${results%.json}.rounds" >&2
  done
done

# --- key -> second window active --------------------------------------------
# Alternating blocks of presses, so both share the load.
capture_active() {  # the active window is the launched program's second window
  local id; id=$(active_window) || return 1
  xprop -id "$id" WM_WINDOW_ROLE 2>/dev/null | grep -q '= "capture"' &&
    [ "$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '{print $3}')" = "$QLET_HOST_PID" ]
}
latency_block() {  # latency_block VARIANT OUT
  local win hooks=$QLET_TMP rc only=--active-only
  fresh_dirs "latency-$1"
  if is_app "$1"; then
    rm -rf "$HOME" && cp -a "$template" "$HOME"
    # shellcheck disable=SC2086
    QLET_HOST_BIN=$(app_bin "$1") host_start $APP_ENV >&2 || return 1
    wait_until 20 log_has "registered" || { echo "bench: the app registered no shortcut" >&2; return 1; }
    hooks=$QLET_HOOKS_DIR; only=
  else
    "$BARE_BIN" >"$QLET_TMP/bare.out" 2>&1 &
    QLET_HOST_PID=$!
    wait_until 30 bare_loaded
  fi
  # Neither program creates the second window's X window before it is first
  # shown: the first show realises it (and is not measured), then it is known.
  press_shortcut
  wait_until 20 capture_active || { echo "bench: the second window of $1 never became active" >&2; return 1; }
  win=$(active_window)
  press_shortcut; wait_until 5 eval '[ "$(active_window)" != "$win" ]'
  /usr/bin/python3 "$here/press_latency.py" "$win" "$OTHER_WIN" "$hooks" "$((PRESSES / 2))" "$2" $only >/dev/null
  rc=$?
  if is_app "$1"; then host_stop; else kill "$QLET_HOST_PID"; wait "$QLET_HOST_PID" 2>/dev/null; fi
  return $rc
}
latency='{}'
[ "$LATENCY" = 1 ] && for block in 1 2; do
  for variant in app bare ${BEFORE_BIN:+before}; do
    # A block that fails (the window did not come under load) is left out; the others count.
    latency_block "$variant" "$QLET_TMP/latency-$variant-$block.json" || { echo "bench: latency block $block of $variant left out" >&2; rm -f "$QLET_TMP/latency-$variant-$block.json"; }
  done
done
[ "$LATENCY" = 1 ] && compgen -G "$QLET_TMP/latency-*.json" >/dev/null && latency=$(for f in "$QLET_TMP"/latency-*.json; do
  jq --arg v "$(basename "$f" | cut -d- -f2)" '{variant: $v, samples: .active_ms.samples}' "$f"; done | jq -s '
  def pct($p): sort | .[((length - 1) * $p | floor)];
  group_by(.variant) | map({key: .[0].variant, value: (map(.samples) | add | {n: length, p50: pct(0.5), p95: pct(0.95), max: max})})
  | from_entries')

summarise "$QLET_TMP/rounds" "$latency" "$load_before -> $(cut -d' ' -f1-3 /proc/loadavg)" "$FRAGMENTS" |
  { mkdir -p "$(dirname "$results")"; tee "$results"; }
