#!/usr/bin/env bash
# Installs what is needed, builds, starts the reference service on loopback
# and opens the desktop app. Without a display it serves the page on loopback
# and prints the address to open in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
port=${QLET_PORT:-47780}

scripts/install.sh
scripts/build.sh

data_dir=${XDG_DATA_HOME:-$HOME/.local/share}/quillet-server
mkdir -p "$data_dir"

server_pid=
if ! curl -fsS -m 2 "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1; then
  ui_args=()
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    QLET_SERVICE_BASE_URL= QLET_UI_OUT_DIR="$root/build/ui-web" npx vite build --logLevel warn
    ui_args=(--ui "$root/build/ui-web")
  fi
  build/quillet-server --port "$port" --data "$data_dir" "${ui_args[@]}" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null' EXIT
  for _ in $(seq 50); do
    curl -fsS -m 1 "http://127.0.0.1:$port/api/app-version" >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the service)."
  wait
else
  build/quillet
fi
