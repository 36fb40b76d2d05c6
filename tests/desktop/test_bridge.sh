#!/usr/bin/env bash
# The bridge: both pages come from the embedded files and reach the host;
# the one command; events between the pages and the host.
. "$(dirname "$0")/lib.sh"
desktop_start
host_start || exit 1
helper=$(dirname "$0")/clipboard_helper.py

# clip ARGS...: puts ARGS on the clipboard through the helper (kept running).
clips=0
clip() {
  [ -n "${clip_pid:-}" ] && kill "$clip_pid" 2>/dev/null
  local out=$QLET_TMP/clip$((++clips)).out
  /usr/bin/python3 "$helper" "$@" >"$out" &
  clip_pid=$!
  track "$clip_pid"
  wait_until 10 grep -qx ready "$out"
}
read_clipboard() { page_json "$1" 'return await (await import("/__host/invoke.js")).invoke("read_clipboard_html")'; }

# Both pages run the embedded page's own script (it removes the start-up
# indicator) and find the bridge object.
for label in main capture; do
  check_eq "$label page is the embedded page" '"quillet://localhost"' "$(page_eval "$label" 'return location.origin')"
  check_eq "$label page script ran" true "$(page_eval "$label" 'return document.getElementById("boot") === null')"
  check_eq "$label page has the bridge" true "$(page_eval "$label" 'return typeof window.__QLET_HOST__.invoke === "function"')"
done
check_eq "scripts are served as JavaScript" '"text/javascript"' \
  "$(page_eval main 'const s = document.querySelector("script[type=module]"); return (await fetch(s.src)).headers.get("content-type")')"
check_eq "stylesheets are served as CSS" '"text/css"' \
  "$(page_eval main 'const l = document.querySelector("link[rel=stylesheet]"); return (await fetch(l.href)).headers.get("content-type")')"
check_eq "no embedded font fails to load" 0 \
  "$(page_eval main 'await document.fonts.ready; return [...document.fonts].filter((f) => f.status === "error").length')"
# This machine has every weight of the display face installed: neither page
# takes in the embedded copies (their faces carry unicode ranges).
for label in main capture; do
  check_eq "$label page draws the display face from the installed one" 0 \
    "$(page_eval "$label" 'await document.fonts.ready; return [...document.fonts].filter((f) => f.family.includes("Noto Serif SC") && f.unicodeRange !== "U+0-10FFFF").length')"
done
check_eq "only embedded files exist" '"missing"' \
  "$(page_eval main 'try { await fetch("/etc/passwd"); return "served" } catch { return "missing" }')"
check_eq "injected scripts are not served" '"missing"' \
  "$(page_eval main 'try { await fetch("/__inject/world.js"); return "served" } catch { return "missing" }')"

# Related views: one web process, so both pages see one local storage at once.
web_processes() { pgrep -P "$QLET_HOST_PID" -f WebKitWebProcess | wc -l; }
check_eq "both pages share one web process" 1 "$(web_processes)"
page_eval main 'localStorage.setItem("qlet.bridgeProbe", String(Date.now())); return 1' >/dev/null
check_eq "a value stored by one page is read by the other" \
  "$(page_eval main 'return localStorage.getItem("qlet.bridgeProbe")')" \
  "$(page_eval capture 'return localStorage.getItem("qlet.bridgeProbe")')"

# read_clipboard_html answers what another client put on the clipboard.
clip --html '<b>速记</b> text' --text '速记 text'
check_eq "html and text from the clipboard" '{"html":"<b>速记</b> text","text":"速记 text"}' "$(read_clipboard main)"
check "the read is logged with byte counts" log_has "[clipboard] read: html=18B text=11B"
clip --html '<p>火狐</p>' --text '火狐' --html-encoding utf-16
check_eq "UTF-16 html (as Firefox offers it) arrives as text" '{"html":"<p>火狐</p>","text":"火狐"}' "$(read_clipboard capture)"
clip --text 'plain only'
check_eq "plain text only: html is null" '{"html":null,"text":"plain only"}' "$(read_clipboard main)"
clip --html '' --text 'x'
check_eq "empty html is null" '{"html":null,"text":"x"}' "$(read_clipboard main)"

# Any other command is rejected.
for name in read_clipboard read_clipboard_html2 READ_CLIPBOARD_HTML ""; do
  check_eq "command '$name' is rejected" "\"rejected: unknown command: $name\"" \
    "$(page_eval main "try { await window.__QLET_HOST__.invoke('$name'); return 'answered' } catch (e) { return 'rejected: ' + e }")"
done

# An event from one page reaches the other page, the sender and the host.
listen_js='window.heard = []; const ev = await import("/__host/event.js");
  window.unlisten = await ev.listen("qlet:captured", (e) => window.heard.push(e.payload)); return typeof window.unlisten'
check_eq "main listens" '"function"' "$(page_eval main "$listen_js")"
check_eq "capture listens" '"function"' "$(page_eval capture "$listen_js")"
page_eval capture 'await (await import("/__host/event.js")).emit("qlet:captured", {text: "一条", mediaIds: ["m1"]}); return 1' >/dev/null
heard() { [ "$(page_eval "$1" 'return window.heard.length')" = "$2" ]; }
wait_until 5 heard main 1
check_eq "the other page got it" '[{"text":"一条","mediaIds":["m1"]}]' "$(page_json main 'return window.heard')"
check_eq "the sender got it" '[{"text":"一条","mediaIds":["m1"]}]' "$(page_json capture 'return window.heard')"
page_eval main 'window.unlisten(); return 1' >/dev/null
page_eval capture 'await window.__QLET_HOST__.emit("qlet:captured", "second"); return 1' >/dev/null
wait_until 5 heard capture 2
check_eq "unlisten ends the subscription" 1 "$(page_eval main 'return window.heard.length')"

page_eval main 'await window.__QLET_HOST__.emit("qlet:hotkey-changed", "Ctrl+Alt+KeyJ"); return 1' >/dev/null
check "the host's hotkey listener hears the main page" wait_until 5 log_has "[hotkey] 'Ctrl+Alt+KeyJ' register"

window_op capture show
wait_until 5 window_mapped capture
page_eval capture 'await window.__QLET_HOST__.emit("qlet:capture-closed"); return 1' >/dev/null
check "the host's capture-closed listener hides the capture window" wait_until 5 window_unmapped capture

finish
