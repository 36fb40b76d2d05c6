#!/usr/bin/env bash
# Nothing but the embedded page can reach the host: the views refuse to
# leave quillet://, and frames of another origin cannot use the bridge.
. "$(dirname "$0")/lib.sh"
desktop_start
host_start || exit 1

# A foreign site on loopback that records every request it gets.
site=$QLET_TMP/site
mkdir -p "$site"
echo '<script>window.webkit && webkit.messageHandlers.qletHost && webkit.messageHandlers.qletHost.postMessage("{}")</script>' >"$site/evil.html"
/usr/bin/python3 -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$QLET_TMP/site.log" 2>&1 &
track $!
wait_until 10 grep -q 'Serving HTTP' "$QLET_TMP/site.log"
port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$QLET_TMP/site.log" | head -1)
foreign="http://127.0.0.1:$port/evil.html"
site_was_asked() { grep -q 'GET /evil.html' "$QLET_TMP/site.log"; }

# forged KEY: a JS expression posting a hotkey-changed emit for Ctrl+Alt+KEY
# on the bridge's own page channel.
forged() { echo "{qletToHost: JSON.stringify({kind: 'emit', event: 'qlet:hotkey-changed', payload: JSON.stringify('Ctrl+Alt+$1')})}"; }

# Control: the page itself can use that channel.
page_eval main "window.postMessage($(forged KeyW), location.origin); return 1" >/dev/null
check "control: the page's own message reaches the host" wait_until 5 log_has "[hotkey] 'Ctrl+Alt+KeyW' register"

# A frame with an opaque origin posts the same message to the page.
page_eval main "window.frameRan = false;
  window.addEventListener('message', (e) => { if (e.data === 'frame ran') window.frameRan = true; });
  const f = document.createElement('iframe');
  f.sandbox = 'allow-scripts';
  f.srcdoc = \`<script>parent.postMessage($(forged KeyQ), '*'); parent.postMessage('frame ran', '*')<\/script>\`;
  document.body.append(f); return 1" >/dev/null
windows_before=$(xdotool search --all --pid "$QLET_HOST_PID" --class quillet | wc -l)
page_eval capture "window.open('$foreign'); return 1" >/dev/null
page_eval main "const f = document.createElement('iframe'); f.src = '$foreign'; document.body.append(f); return 1" >/dev/null
page_eval main "location.href = '$foreign'; return 1" >/dev/null
sleep 2

check "a foreign frame's message does not reach the host" bash -c "! grep -qF \"'Ctrl+Alt+KeyQ'\" '$HOST_LOG'"
check "the main page was not navigated away" test "$(page_eval main 'return location.origin')" = '"quillet://localhost"'
check_eq "the capture page opened no window" "$windows_before" "$(xdotool search --all --pid "$QLET_HOST_PID" --class quillet | wc -l)"
check "the foreign site was never asked for anything" bash -c "! grep -q 'GET /evil.html' '$QLET_TMP/site.log'"
check_eq "frames do not even load" false "$(page_eval main 'return window.frameRan')"
check_eq "the page world has no direct handle on the host" '"undefined"' \
  "$(page_eval main 'return typeof window.webkit?.messageHandlers?.qletHost')"
check_eq "the bridge object cannot be replaced" true \
  "$(page_eval main 'const b = window.__QLET_HOST__; try { window.__QLET_HOST__ = {} } catch {} return window.__QLET_HOST__ === b && Object.isFrozen(b)')"

finish
