#!/usr/bin/env bash
# Scores the organising rules on the labelled notes in bench/organise/eval/:
# precision and recall per field and per language.
#   bench/organise/eval.sh [BUILD_DIR] [--misses]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
out=${QLET_BENCH_DIR:-$build/bench}
mkdir -p "$out"
cmake --build "$build" --target quillet_server_lib >/dev/null
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -Iserver bench/organise/eval_bench.cpp "$build/server/libquillet_server_lib.a" \
  -o "$out/eval_bench" $(pkg-config --cflags --libs icu-uc icu-i18n) -pthread
"$out/eval_bench" bench/organise/eval "$@"
