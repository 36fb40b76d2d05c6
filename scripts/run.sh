#!/usr/bin/env bash
# Installs what is needed, builds, starts the reference service on loopback
# (unless one already answers there) and opens the desktop app; quitting the
# app stops the service this script started. Without an X display it serves
# the page from the service and prints the address to open in a browser.
#
# The local service runs in development mode: sign-in codes are not sent but
# appended to dev-codes.jsonl in its data folder, which is printed at start.
# QLET_BUILD_DIR names the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base=http://127.0.0.1:47780   # the build's default service address
port=${base##*:}

build_dir=${QLET_BUILD_DIR:-build}
scripts/install.sh
scripts/build.sh

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/quillet-server
mkdir -p "$data_dir"
answering() { curl -fsS -m 2 "$base/api/app-version" >/dev/null 2>&1; }
headless=
[ -n "${DISPLAY:-}" ] || headless=1   # the host is an X11 program

server_pid=
stop_server() { [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }; }
trap stop_server EXIT
trap 'exit 130' INT TERM

if answering; then
  echo "service: already answering at $base"
  if [ -n "$headless" ] && ! curl -fsS -m 2 "$base/" 2>/dev/null | grep -q '<div id="root">'; then
    echo "run: the service at $base does not serve the page; stop it or start it with --ui" >&2
    exit 1
  fi
else
  args=(--port "$port" --data "$data_dir" --dev --dev-codes "$data_dir/dev-codes.jsonl")
  # The service announces the page build that goes with it, so the app's
  # version line reads "最新" (the --ui page carries its own stamp).
  stamp_file="$root/$build_dir/ui-dist/build-stamp.json"
  if [ -z "$headless" ] && [ -f "$stamp_file" ]; then
    args+=(--client-built-at "$(jq -r .builtAt "$stamp_file")")
  fi
  if [ -n "$headless" ]; then
    # In a browser the page talks to the service that serves it.
    QLET_SERVICE_BASE_URL= QLET_UI_OUT_DIR="$root/$build_dir/ui-web" npx vite build --logLevel warn
    args+=(--ui "$root/$build_dir/ui-web")
  fi
  "$build_dir/quillet-server" "${args[@]}" >"$data_dir/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    answering && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! answering; then
    echo "run: the service did not start; its log ($data_dir/server.log) ends with:" >&2
    tail -5 "$data_dir/server.log" >&2
    exit 1
  fi
  echo "service: $base (data in $data_dir, sign-in codes in $data_dir/dev-codes.jsonl)"
fi

if [ -n "$headless" ]; then
  echo "No display: open $base/ in a browser."
  if [ -n "$server_pid" ]; then
    echo "Ctrl+C stops the service."
    wait "$server_pid"
  fi
else
  scripts/install-desktop-entry.sh "$root/$build_dir/quillet"
  "$build_dir/quillet"
fi
