# The reference service for desktop tests. The page speaks to the build's
# service base URL, the reference service on 127.0.0.1:47780, so a test that
# needs one starts its own there, in development mode. Source after lib.sh.
#
#   service_start                 # waits for the port, starts it, cleanup on exit
#   service_sign_in EMAIL         # an account: sets $token and $email
#   api METHOD PATH [JSON]        # prints the answer; fails on a non-2xx status
#   page_sign_in                  # main's page signed in as that account, showing the stream

base=http://127.0.0.1:47780

service_start() {
  local server=${QLET_SERVER_BIN:-$QLET_ROOT/build/quillet-server}
  _port_free() { ! curl -s -o /dev/null -m 2 "$base/api/app-version"; }
  wait_until 60 _port_free || { echo "desktop: another service holds port 47780; rerun once it is free" >&2; exit 1; }
  SERVICE_CODES=$QLET_TMP/codes.jsonl
  SERVICE_OUT=$QLET_TMP/server.out
  "$server" --port 47780 --data "$QLET_TMP/server" --dev --dev-codes "$SERVICE_CODES" --process-delay-ms 100 \
    --deep-delay-ms 100 >"$SERVICE_OUT" 2>&1 &
  track $!
  wait_until 10 curl -fs -o /dev/null "$base/api/app-version" ||
    { echo "desktop: the reference service did not start" >&2; cat "$SERVICE_OUT" >&2; exit 1; }
}

api() {
  curl -fsS -X "$1" -H 'content-type: application/json' ${token:+-H "authorization: Bearer $token"} \
    ${3:+--data "$3"} "$base$2"
}

service_sign_in() {
  email=$1
  token=
  api POST /api/auth/code "{\"kind\":\"email\",\"target\":\"$email\",\"purpose\":\"login\"}" >/dev/null || exit 1
  wait_until 5 test -s "$SERVICE_CODES"
  local code
  code=$(jq -r --arg t "$email" 'select(.target == $t) | .code' "$SERVICE_CODES" | tail -1)
  token=$(api POST /api/auth/login-code \
    "{\"kind\":\"email\",\"target\":\"$email\",\"code\":\"$code\",\"agree\":true,\"deviceId\":\"web-desk0001\",\"deviceName\":\"Other\"}" |
    jq -r .token.token)
  [ -n "$token" ] && [ "$token" != null ] || { echo "desktop: sign-in through the service failed" >&2; exit 1; }
}

_stream_shown() { [ "$(page_eval main 'return !!document.querySelector("[data-testid=stream]")' 2)" = true ]; }
page_sign_in() {
  page_eval main "localStorage.setItem('qlet.token', '$token'); localStorage.setItem('qlet.email', '$email');
    setTimeout(() => location.reload(), 0); return 1" >/dev/null
  check "signed in, main shows the stream" wait_until 20 _stream_shown
}
