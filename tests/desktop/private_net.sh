#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so the
# reference service that a desktop test or benchmark starts on the build's fixed
# port cannot meet another run's service on this machine. Where no namespace can
# be made (not root, no unshare or ip), the command runs as it is and the tests'
# own wait for a free port applies.
#
#   tests/desktop/private_net.sh CMD [ARG...]
if [ -z "${QLET_PRIVATE_NET:-}" ] && [ "$(id -u)" = 0 ] && command -v ip >/dev/null &&
  unshare --net true 2>/dev/null; then
  exec env QLET_PRIVATE_NET=1 unshare --net -- sh -c 'ip link set lo up && exec "$@"' private-net "$@"
fi
exec "$@"
