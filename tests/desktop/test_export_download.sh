#!/usr/bin/env bash
# An export from the account panel lands in the user's download folder under
# a free name, and the toast names the file that was saved.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/service_lib.sh"

desktop_start
downloads=$HOME/下载
mkdir -p "$XDG_CONFIG_HOME"
printf 'XDG_DOWNLOAD_DIR="$HOME/下载"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"

service_start
host_start

# Buttons are found by their text, as the user sees them; fields by their label.
click() {
  page_eval main "const b = [...document.querySelectorAll('button')].filter((x) => x.textContent.trim() === '$1'); if (!b.length) throw new Error('no button $1'); b[b.length - 1].click(); return true" >/dev/null
}
fill() {
  page_eval main "const input = document.getElementById('$1');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '$2');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    // Two frames later the page has drawn the new value, so the next click sees it.
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return true" >/dev/null
}
shows() { [ "$(page_eval main "return document.body.textContent.includes('$1')" 2)" = true ]; }

# Signing in by e-mail code in the desktop window.
email=export-desktop@example.com
click "老用户 · 邮箱密码登录"
fill signin-email "$email"
click 邮箱验证码
wait_until 10 grep -q "$email" "$SERVICE_CODES"
fill signin-secret "$(jq -r --arg t "$email" 'select(.target == $t) | .code' "$SERVICE_CODES" | tail -1)"
page_eval main 'document.querySelector("form[aria-label=老用户邮箱登录] input[type=checkbox]").click();
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true' >/dev/null
click 登录
check "a new e-mail account is offered the phone binding" wait_until 20 shows "绑一下手机号"
click 稍后再说
token=$(page_eval main 'return localStorage.getItem("qlet.token")' | jq -r .)
check_eq "the desktop program signs in as Linux" '["Linux"]' "$(api GET /api/me/sessions | jq -c '[.[].deviceName]')"
api POST /api/fragments '{"content":"桌面导出的一条","channel":"hotkey","clientId":"desk-1","capturedAt":"2026-12-01T08:00:00.000Z"}' >/dev/null

toast() { page_eval main 'return [...document.querySelectorAll("[role=status][aria-live=polite]")].map((n) => n.textContent).join("|")' 2; }
toast_is() { [[ "$(toast)" == *"$1"* ]]; }
panel_ready() { [ "$(page_eval main 'return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Markdown")' 2)" = true ]; }

stream_shown() { [ "$(page_eval main 'return !!document.querySelector("[data-testid=stream]")' 2)" = true ]; }
check "the main views follow" wait_until 20 stream_shown
check "with the binding sheet's notice" wait_until 5 toast_is "好的，下次登录再提醒"

click 设置
wait_until 10 page_eval main 'if (!document.querySelector("[data-testid=settings]")) throw new Error("no settings"); return true'
click 打开
check "the account panel opens from the settings" wait_until 15 panel_ready

day=$(date -u +%Y%m%d)
click Markdown
check "the toast names the saved file" wait_until 20 toast_is "已生成 quillet-$day.md"
check "the file is in the download folder" test -f "$downloads/quillet-$day.md"
check "it holds the fragment" grep -q "桌面导出的一条" "$downloads/quillet-$day.md"

click Markdown
check "a second export takes a free name" wait_until 20 toast_is "已生成 quillet-$day (1).md"
check "the first file is kept" test -f "$downloads/quillet-$day.md"
check "the second file is there" test -f "$downloads/quillet-$day (1).md"

click JSON
check "the JSON export is saved too" wait_until 20 toast_is "已生成 quillet-$day.json"
check_eq "the JSON holds the fragment" "桌面导出的一条" "$(jq -r '.fragments[0].content' "$downloads/quillet-$day.json" 2>/dev/null)"
check "the host logged the saves" log_has "[download] main saved $downloads/quillet-$day (1).md"

# The main window still shows our page: a download is not a navigation.
check_eq "the page stays" '"quillet://localhost"' "$(page_eval main 'return location.origin')"
finish
