# Launch measurements shared by run.sh and page_variants.sh: start-up to both
# pages loaded and PSS of the host's process tree. Needs the desktop-test
# helpers (tests/desktop/behaviours_lib.sh) sourced and desktop_start run.

fresh_dirs() {  # fresh_dirs TAG: a new HOME and XDG directories for one launch
  export HOME=$QLET_TMP/home-$1
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export XDG_STATE_HOME=$HOME/.local/state XDG_CACHE_HOME=$HOME/.cache
  export HOST_LOG=$XDG_STATE_HOME/com.quillet.app/quillet-app.log
  mkdir -p "$HOME"
}

descendants() {  # the process and all its descendants
  local pid=$1 child
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do descendants "$child"; done
}

# PSS in KiB of the process tree: "TOTAL HOST WEB NETWORK OTHER WEB_ANON"
# (other: sandbox helpers such as bwrap or xdg-dbus-proxy, if any). The web
# process's anonymous PSS is its own memory; the file-backed part (libraries)
# moves with how many other WebKit processes share the same pages.
pss_kib() {
  local host=0 web=0 net=0 other=0 web_anon=0 pid kb anon comm
  for pid in $(descendants "$1"); do
    read -r kb anon < <(awk '/^Pss:/ {p = $2} /^Pss_Anon:/ {a = $2} END {print p + 0, a + 0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null)
    kb=${kb:-0}
    comm=$(cat "/proc/$pid/comm" 2>/dev/null)
    case $pid:$comm in
      "$1":*) host=$((host + kb)) ;;
      *:WebKitWebProces*) web=$((web + kb)); web_anon=$((web_anon + ${anon:-0})) ;;
      *:WebKitNetworkPr*) net=$((net + kb)) ;;
      *) other=$((other + kb)) ;;
    esac
  done
  echo "$((host + web + net + other)) $host $web $net $other $web_anon"
}

# measure BIN TAG: one launch with fresh directories; prints
# "STARTUP_MS PSS_TOTAL PSS_HOST PSS_WEB PSS_NETWORK PSS_OTHER WEB_ANON TITLE".
measure() {
  local bin=$1 tag=$2 t0 main_end capture_end title
  fresh_dirs "$tag"
  t0=$(($(date +%s%N) / 1000000))
  QLET_HOST_BIN=$bin host_start >&2 || return 1
  wait_until 10 eval '[ "$(page_eval main "return performance.timing.loadEventEnd > 0")" = true ]'
  wait_until 10 eval '[ "$(page_eval capture "return performance.timing.loadEventEnd > 0")" = true ]'
  main_end=$(page_eval main 'return performance.timing.loadEventEnd')
  capture_end=$(page_eval capture 'return performance.timing.loadEventEnd')
  title=$(page_eval main 'return document.title' | jq -r .)
  sleep 3  # let both pages settle before reading memory
  echo "$(( (main_end > capture_end ? main_end : capture_end) - t0 )) $(pss_kib "$QLET_HOST_PID") $title"
  host_stop
}

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
mib() { awk '{printf "%.1f", $1 / 1024}'; }

# build_host_with_page BUILD_DIR PAGE_DIR: the host built in BUILD_DIR with
# PAGE_DIR embedded as its page (stamped newer than the page sources, so the
# build keeps it instead of running Vite).
build_host_with_page() {
  local build=$1 page=$2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
  if [ "$(realpath -m "$page")" != "$(realpath -m "$build/ui-dist")" ]; then
    rm -rf "${build:?}/ui-dist" && cp -r "$page" "$build/ui-dist" || return 1
  fi
  touch "$build/ui-dist.stamp"
  cmake --build "$build" -j "$(nproc)" --target quillet >/dev/null
}
