#!/usr/bin/env bash
# Installs the desktop entry and the icon for the current user, so the
# desktop shows the program as "Quillet" with its icon. The entry starts
# the given program (default: this checkout's build/quillet).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec_path=$(realpath -ms "${1:-$root/build/quillet}")
share=${XDG_DATA_HOME:-$HOME/.local/share}

install -d "$share/applications" "$share/icons/hicolor/256x256/apps" "$share/icons/hicolor/scalable/apps"
install -m 0644 "$root/assets/com.quillet.app.png" "$share/icons/hicolor/256x256/apps/com.quillet.app.png"
install -m 0644 "$root/assets/com.quillet.app.svg" "$share/icons/hicolor/scalable/apps/com.quillet.app.svg"
# Exec quoting of desktop entries: the path in double quotes, where \ " ` $
# take a backslash, itself written as "\\" in the file.
quoted=$(printf '%s' "$exec_path" | sed -e 's/[\\"`$]/\\\\&/g')
while IFS= read -r line; do
  [ "$line" = "Exec=@EXEC@" ] && line="Exec=\"$quoted\""
  printf '%s\n' "$line"
done <"$root/assets/com.quillet.app.desktop" >"$share/applications/com.quillet.app.desktop"
chmod 0644 "$share/applications/com.quillet.app.desktop"
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -t "$share/icons/hicolor" 2>/dev/null || true
fi
