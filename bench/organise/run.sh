#!/usr/bin/env bash
# Builds the organising-engine benchmark against a build directory's service
# library and runs it against that directory's quillet-server.
#   bench/organise/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${QLET_BENCH_DIR:-$build/bench}
mkdir -p "$out"
cmake --build "$build" --target quillet_server_lib quillet-server >/dev/null
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -Iserver bench/organise/organise_bench.cpp "$build/server/libquillet_server_lib.a" \
  -o "$out/organise_bench" $(pkg-config --cflags --libs cpp-httplib sqlite3 libsodium icu-uc icu-i18n) -pthread
"$out/organise_bench" "$build/quillet-server"
