#!/usr/bin/env bash
# Which part of the page costs the web process what: the host built with
# page variants (parts of the page taken out, see variant.vite.config.ts),
# each launched ROUNDS times in turn beside the empty page; medians of the
# start-up, the PSS of the process tree and the web process's own memory.
#
#   bench/host/page_variants.sh [NAME...]     ROUNDS=3 by default; all variants without names
#
# Variant hosts are built under QLET_BENCH_VARIANT_BUILD (default
# build/bench-page-variants); results go to QLET_BENCH_RESULTS (default
# build/bench-page-variants.json) and are printed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
ROUNDS=${ROUNDS:-3}
vbuild=$(realpath -m "${QLET_BENCH_VARIANT_BUILD:-$root/build/bench-page-variants}")
results=$(realpath -m "${QLET_BENCH_RESULTS:-$root/build/bench-page-variants.json}")
stub=$here/variant-stubs/NullRoot.tsx

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${QLET_BENCH_IN_SESSION:-}" ]; then
  exec env QLET_BENCH_IN_SESSION=1 dbus-run-session -- "$0" "$@"
fi
. "$here/measure_lib.sh"

# name|what it leaves out|QLET_VARIANT_REPLACE|QLET_VARIANT_DROP
variants=$(cat <<TABLE
ours|nothing||
no-styles|every style sheet|\\.css\$|
no-roots|both windows' roots (the code loads, nothing is drawn)|/AppRoot\$=$stub,/capture/CaptureRoot\$=$stub|
capture-only|the main window's root|/AppRoot\$=$stub|
main-only|the capture window's root|/capture/CaptureRoot\$=$stub|
capture-no-backdrop|the capture window's paper backdrop||capture/CaptureRoot\\.tsx::<SkyBackdrop />
TABLE
)
wanted=("$@")
chosen() { [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $1 "* ]]; }

mkdir -p "$vbuild/bin" "$vbuild/pages"
names=(empty)
mkdir -p "$vbuild/pages/empty" && cp "$here"/empty-page/* "$vbuild/pages/empty/"
while IFS='|' read -r name what replace drop; do
  chosen "$name" || continue
  echo "bench: page variant $name: without $what" >&2
  (cd "$root" && QLET_VARIANT_REPLACE=$replace QLET_VARIANT_DROP=$drop QLET_UI_OUT_DIR=$vbuild/pages/$name \
    npx vite build --logLevel error -c bench/host/variant.vite.config.ts) || { echo "bench: page build of $name failed" >&2; exit 1; }
  names+=("$name")
done <<<"$variants"
for name in "${names[@]}"; do
  build_host_with_page "$vbuild/tree" "$vbuild/pages/$name" || { echo "bench: host build of $name failed" >&2; exit 1; }
  cp "$vbuild/tree/quillet" "$vbuild/bin/quillet-$name"
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
. "$root/tests/desktop/behaviours_lib.sh"
desktop_start
: >"$QLET_TMP/rounds"
for round in $(seq "$ROUNDS"); do
  for name in "${names[@]}"; do
    line=$(measure "$vbuild/bin/quillet-$name" "$name-$round") || { echo "bench: launch of $name failed" >&2; exit 1; }
    echo "$name $line" | tee -a "$QLET_TMP/rounds" >&2
  done
done

field() { awk -v v="$1" -v f="$2" '$1 == v {print $f}' "$QLET_TMP/rounds"; }
rows=$(for name in "${names[@]}"; do
  jq -n --arg name "$name" --argjson ms "$(field "$name" 2 | median)" --argjson total "$(field "$name" 3 | median | mib)" \
    --argjson web "$(field "$name" 5 | median | mib)" --argjson anon "$(field "$name" 8 | median | mib)" \
    '{variant: $name, startup_ms: $ms, pss_mib: $total, web_mib: $web, web_anon_mib: $anon}'
done | jq -s .)
jq -n --argjson rows "$rows" --argjson rounds "$ROUNDS" --arg load "$load_before -> $(cut -d' ' -f1-3 /proc/loadavg)" \
  '{load_average: $load, rounds: $rounds, variants: $rows}' | { mkdir -p "$(dirname "$results")"; tee "$results"; }
