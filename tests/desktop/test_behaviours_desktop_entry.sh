#!/usr/bin/env bash
# The desktop entry and icon: installed for the user, read back the way the
# desktop reads them (GLib's desktop-entry parser, the GTK icon theme), and
# matched to the running program's windows.
. "$(dirname "$0")/behaviours_lib.sh"

desktop_start
odd_dir="$QLET_TMP/odd \$dir \"quoted\""
mkdir -p "$odd_dir"
ln -s "$QLET_HOST_BIN" "$odd_dir/quillet"
"$QLET_ROOT/scripts/install-desktop-entry.sh" "$odd_dir/quillet"
entry=$XDG_DATA_HOME/applications/com.quillet.app.desktop

read_entry() {
  /usr/bin/python3 - "$entry" "$1" <<'PY'
import sys
import gi
gi.require_version("Gio", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk
info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
what = sys.argv[2]
if what == "name":
    print(info.get_name())
elif what == "exec":  # the program as a launch would run it
    print(GLib.shell_parse_argv(info.get_commandline())[1][0])
elif what == "wmclass":
    print(info.get_startup_wm_class())
elif what == "icon":
    found = Gtk.IconTheme.get_default().lookup_by_gicon(info.get_icon(), 256, 0)
    print(found.get_filename() if found else "")
PY
}

check_eq "the desktop shows the program as Quillet" "Quillet" "$(read_entry name)"
check_eq "the entry starts the given program, quoting and all" "$odd_dir/quillet" "$(read_entry exec)"
check_eq "the icon comes from the user's icon theme" \
  "$XDG_DATA_HOME/icons/hicolor/256x256/apps/com.quillet.app.png" "$(read_entry icon)"

host_start
check "the entry's window class is the one our windows carry" \
  eval 'xprop_of main WM_CLASS | grep -q "\"$(read_entry wmclass)\"$"'
finish
