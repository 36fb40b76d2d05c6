#!/usr/bin/env bash
# The Debian packages installed into this machine: the service started the
# way its systemd unit starts it, the app launched through its desktop entry
# under Xvfb with QLET_SMOKE=1, then both packages purged again.
#
#   tests/desktop/run.sh tests/packaging/test_installed.sh    (needs root;
#   QLET_DEBS names the two .deb files, default build-deb/packages/*.deb)
. "$(dirname "$0")/../desktop/behaviours_lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "ok - $QLET_TEST_NAME: skipped, installing packages needs root"
  exit 0
fi
read -ra debs <<<"${QLET_DEBS:-$(ls "$QLET_ROOT"/build-deb/packages/*.deb 2>/dev/null | tr '\n' ' ')}"
[ ${#debs[@]} -eq 2 ] || { echo "desktop: build the packages first (scripts/package.sh)" >&2; exit 1; }

desktop_start
purge() { DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quillet quillet-server >/dev/null 2>&1; }
trap 'purge; _cleanup; rm -rf "${state_parent:-}"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]/#/$(pwd -P)/}" >/dev/null 2>&1 ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null ||
  { echo "desktop: the packages did not install" >&2; exit 1; }

unit=/usr/lib/systemd/system/quillet-server.service
entry=/usr/share/applications/com.quillet.app.desktop
check "the programs are on PATH" test -x /usr/bin/quillet -a -x /usr/bin/quillet-server
check "the unit verifies" systemd-analyze verify "$unit"
check "the desktop entry validates" sh -c "desktop-file-validate '$entry' >&2"
check "the metainfo validates" sh -c "appstreamcli validate --no-net /usr/share/metainfo/com.quillet.app.metainfo.xml >&2"
for size in 16 24 32 48 64 128 256; do
  check "icon ${size}px" test -s "/usr/share/icons/hicolor/${size}x${size}/apps/com.quillet.app.png"
done
check "the options file is a conffile" grep -qx /etc/default/quillet-server /var/lib/dpkg/info/quillet-server.conffiles
autostart=/etc/xdg/autostart/com.quillet.app.desktop
check "the start at login validates" sh -c "desktop-file-validate '$autostart' >&2"
check_eq "and starts the app in the background" "quillet --background" "$(sed -n 's/^Exec=//p' "$autostart")"
check "which a user's own entry of the same name can override" grep -qx /etc/xdg/autostart/com.quillet.app.desktop /var/lib/dpkg/info/quillet.conffiles

# The service as systemd would start it: the unit's command line with the
# options file, as an unprivileged user, in a state directory of its own. The
# app's probe asks 127.0.0.1:47780; when another engineer's service holds that
# port, ours takes a free one and the probe's answer is that other service's.
state_parent=$(mktemp -d /tmp/qlet-installed.XXXXXX)
chmod 0755 "$state_parent"
export STATE_DIRECTORY=$state_parent/quillet-server
install -d -m 0700 -o nobody -g nogroup "$STATE_DIRECTORY"
. /etc/default/quillet-server
command_line=$(sed -n 's/^ExecStart=//p' "$unit")
command_line=${command_line//'${STATE_DIRECTORY}'/$STATE_DIRECTORY}
read -ra argv <<<"${command_line//'$QUILLET_SERVER_OPTS'/$QUILLET_SERVER_OPTS}"
probe_status=200
if curl -s -o /dev/null -m 2 http://127.0.0.1:47780/; then
  argv+=(--port 0)
  probe_status=
fi
setpriv --reuid=nobody --regid=nogroup --clear-groups -- "${argv[@]}" >"$QLET_TMP/server.out" 2>"$QLET_TMP/server.err" &
track $!
wait_until 15 grep -q '^listening on ' "$QLET_TMP/server.out"
address=$(sed -n 's/^listening on //p' "$QLET_TMP/server.out")
check "the installed service answers" wait_until 15 curl -fs -o /dev/null "http://$address/api/app-version"
check "its database belongs to its user" test "$(stat -c %U "$STATE_DIRECTORY"/*.db 2>/dev/null | sort -u)" = nobody

# The app as the desktop starts it: through the installed entry, not a path.
QLET_SMOKE=1 gio launch "$entry" >"$QLET_TMP/host.out" 2>&1
# Other copies of the program may run on this machine: ours has our HOME.
ours() { local pid; for pid in $(pgrep -x quillet); do tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"; done; }
wait_until 20 test -n "$(ours)"
QLET_HOST_PID=$(ours | head -1)
track "$QLET_HOST_PID"
check "the switch is logged" wait_until 10 log_has "[smoke] QLET_SMOKE=1 -> boot probes on"
check "the probe reaches the service" wait_until 20 log_has "[spike] net probe: HTTP $probe_status"
check "the cycle is logged" wait_until 15 log_has "[spike] capture auto show/hide cycle done"
check_eq "the cycle showed the capture window once" 1 "$(log_count "capture show (")"
main=$(win_id main)
check "the main window carries the installed icon" sh -c "xprop -id '$main' _NET_WM_ICON | grep -q 'Icon ('"
check "no icon of the user's own was needed" test ! -e "$XDG_DATA_HOME/icons"
kill "$QLET_HOST_PID" 2>/dev/null
wait_until 10 sh -c "! kill -0 $QLET_HOST_PID 2>/dev/null"

# As the session starts it at login: through the autostart entry, with no
# window, and the tray and the shortcut ready.
registrations=$(log_count "[hotkey] 'Cmd+Shift+Space' registered")
gio launch "$autostart" >>"$QLET_TMP/host.out" 2>&1
wait_until 20 test -n "$(ours)"
QLET_HOST_PID=$(ours | head -1)
track "$QLET_HOST_PID"
check "the start at login is logged" wait_until 15 log_has "[start] in the background: no window until the tray or the shortcut opens one"
# At start and again when the main page sends the stored combination.
check "its shortcut is registered" wait_until 20 eval '[ "$(log_count "[hotkey] '"'Cmd+Shift+Space'"' registered")" -ge $((registrations + 2)) ]'
check "no window is shown" window_unmapped main
press_shortcut
check "the shortcut opens the card" wait_until 10 window_mapped capture
kill "$QLET_HOST_PID" 2>/dev/null
wait_until 10 sh -c "! kill -0 $QLET_HOST_PID 2>/dev/null"

purge
check "purging removes the programs" test ! -e /usr/bin/quillet -a ! -e /usr/bin/quillet-server
check "and the unit" test ! -e "$unit"
check "and the start at login" test ! -e "$autostart"
finish
