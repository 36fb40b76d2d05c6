#!/usr/bin/env bash
# Configures and builds everything into build/: the host (with the page
# embedded), the reference service and the C++ tests. Extra arguments go to
# the CMake configure step (e.g. -DQLET_SERVICE_BASE_URL=...).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QLET_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
MAKEFLAGS="-l $(nproc)" cmake --build "$build_dir" -j "$(scripts/build-jobs.sh)"
