#!/usr/bin/env bash
# Desktop tests: the real host under Xvfb + openbox, each test file on a
# private session bus (dbus-run-session) with its own display and home, and
# (tests of this folder, where the machine allows) a loopback of its own.
#
#   tests/desktop/run.sh [test_file...]     default: every test_*.sh / test_*.py here
#
# QLET_HOST_BIN names the host binary (default build/quillet). A test file
# sources lib.sh, whose header shows how to write one. A file passes when it
# exits 0; its stderr is shown when it fails.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export QLET_HOST_BIN=$(realpath -m "${QLET_HOST_BIN:-$root/build/quillet}")
[ -x "$QLET_HOST_BIN" ] || { echo "desktop: $QLET_HOST_BIN is not built" >&2; exit 1; }
for tool in Xvfb openbox dbus-run-session xprop xdotool wmctrl xwininfo jq; do
  command -v "$tool" >/dev/null || { echo "desktop: $tool is missing (scripts/install.sh installs it)" >&2; exit 1; }
done

if [ $# -gt 0 ]; then
  tests=("$@")
else
  tests=()
  for t in "$here"/test_*.sh "$here"/test_*.py; do [ -e "$t" ] && tests+=("$t"); done
fi

failed=()
for t in "${tests[@]}"; do
  case $t in
    *.py) runner=(/usr/bin/python3 "$t") ;;
    *) runner=(bash "$t") ;;
  esac
  # This folder's tests get a loopback of their own; others (the package test) need the machine's.
  isolate=()
  [ "$(cd "$(dirname "$t")" && pwd)" = "$here" ] && isolate=("$here/private_net.sh")
  errors=$(mktemp)
  if ! timeout 300 "${isolate[@]}" dbus-run-session -- "${runner[@]}" 2>"$errors"; then
    failed+=("$(basename "$t")")
    echo "--- stderr of $(basename "$t"):"
    grep -v -e '^dbus-daemon' -e 'portal' "$errors" | tail -40
  fi
  rm -f "$errors"
done

echo "desktop: $((${#tests[@]} - ${#failed[@]})) of ${#tests[@]} test files passed"
[ ${#failed[@]} -eq 0 ] || { printf 'desktop: failed: %s\n' "${failed[@]}"; exit 1; }
