#!/usr/bin/env bash
# Builds the service benchmark and runs it against build/quillet-server (or
# the binary given as $1). See README.md for what it measures.
set -euo pipefail
cd "$(dirname "$0")/../.."
server=${1:-build/quillet-server}
out=${QLET_BENCH_DIR:-build/bench}
mkdir -p "$out"
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -Itests/server -Ibench -DQLET_SERVER_BINARY="\"$(realpath "$server")\"" \
  bench/server/service_bench.cpp tests/server/service_process.cpp -o "$out/service_bench" \
  $(pkg-config --cflags --libs cpp-httplib) -pthread
"$out/service_bench" "${QLET_BENCH_SECONDS:-5}"
