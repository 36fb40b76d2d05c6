#!/usr/bin/env bash
# The reference service's suite and the client's contract tests (its data
# layer against the real service) once more with the data in PostgreSQL: a
# throwaway cluster in a temporary directory, on a free loopback port,
# stopped and removed afterwards. Needs a build (scripts/build.sh) and, for
# the contract tests, QLET_SERVER_BIN (scripts/test.sh exports it).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=$(mktemp -u "${TMPDIR:-/tmp}/qlet-pg-XXXXXX")
trap 'scripts/postgres-cluster.sh stop "$dir"' EXIT
# Durability is the benchmark's business; the tests only need the behaviour.
url=$(QLET_PG_SETTINGS="-c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  scripts/postgres-cluster.sh start "$dir") || exit 1
export QLET_TEST_POSTGRES=$url
status=0
ctest --test-dir build -L server --output-on-failure -j "$(nproc)" --timeout 300 || status=1
npx vitest run --project e2e tests/e2e/data- || status=1
exit $status
