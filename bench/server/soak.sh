#!/usr/bin/env bash
# Builds the soak benchmark and runs it against build/quillet-server (or
# $QLET_SERVER_BIN). Arguments go to the soak: [seconds] [captures-per-second]
# [idle-seconds] [clients]; see README.md.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${QLET_SERVER_BIN:-build/quillet-server}
out=${QLET_BENCH_DIR:-build/bench}
mkdir -p "$out"
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -Itests/server -Ibench -Iserver -DQLET_SERVER_BINARY="\"$(realpath "$server")\"" \
  bench/server/soak.cpp tests/server/service_process.cpp server/store/postgres.cpp server/store/migrate.cpp \
  -o "$out/soak" $(pkg-config --cflags --libs cpp-httplib libpq sqlite3) -pthread
"$out/soak" "$@"
