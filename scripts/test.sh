#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test suite. Each suite runs
# even when an earlier one failed; the exit status is non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install.sh || exit 1
# Warnings are errors here, so a warning never lands.
scripts/build.sh -DQLET_WERROR=ON || exit 1

# The page as the reference service serves it in a browser: same origin.
QLET_SERVICE_BASE_URL= QLET_UI_OUT_DIR="$root/build/ui-web" npx vite build --logLevel warn || exit 1

export QLET_SERVER_BIN="$root/build/quillet-server"
export QLET_HOST_BIN="$root/build/quillet"
export QLET_WEB_UI="$root/build/ui-web"

passed=0
failed=0
failed_names=()
suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failed_names+=("$name")
  fi
}

suite "C++ (host on the fake backend, reference service)" \
  ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 300
suite "reference service and contract tests on PostgreSQL" scripts/test-postgres.sh
suite "typecheck" npx tsc --noEmit -p tsconfig.json
suite "lint (ESLint)" npx eslint --max-warnings 0 .
suite "page import direction" node scripts/check-imports.mjs ui
suite "import direction check on fixture trees" node --test scripts/check-imports.test.mjs
suite "page logic (vitest, jsdom)" npx vitest run --project unit
suite "page in Chromium (vitest browser)" npx vitest run --project browser --passWithNoTests
suite "user journeys (Chromium + reference service)" npx vitest run --project e2e --passWithNoTests
suite "desktop (real host under Xvfb)" tests/desktop/run.sh
suite "Debian packages (built, checked, installed and run)" \
  bash -c 'scripts/package.sh >/dev/null && tests/desktop/run.sh tests/packaging/test_installed.sh'

[ ${#failed_names[@]} -eq 0 ] || printf 'failed suite: %s\n' "${failed_names[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
