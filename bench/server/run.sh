#!/usr/bin/env bash
# Builds the service benchmark and runs it against build/quillet-server (or
# the binary given as $1). See README.md for what it measures. With
# QLET_BENCH_STORES=1 it compares SQLite with PostgreSQL (1, 2 and 3
# instances) instead, on a throwaway durable cluster.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${1:-build/quillet-server}
out=${QLET_BENCH_DIR:-build/bench}
mkdir -p "$out"
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -Itests/server -Ibench -Iserver -DQLET_SERVER_BINARY="\"$(realpath "$server")\"" \
  bench/server/service_bench.cpp tests/server/service_process.cpp server/store/postgres.cpp server/store/migrate.cpp \
  -o "$out/service_bench" $(pkg-config --cflags --libs cpp-httplib libpq) -pthread
if [ "${QLET_BENCH_STORES:-}" = 1 ]; then
  dir=$(mktemp -u "${TMPDIR:-/tmp}/qlet-bench-pg-XXXXXX")
  trap 'scripts/postgres-cluster.sh stop "$dir"' EXIT
  QLET_BENCH_POSTGRES=$(scripts/postgres-cluster.sh start "$dir") "$out/service_bench" stores "${QLET_BENCH_SECONDS:-5}"
else
  "$out/service_bench" "${QLET_BENCH_SECONDS:-5}"
fi
