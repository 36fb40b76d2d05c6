#!/usr/bin/python3
"""Stand-ins for the parts of a desktop the behaviour tests need.

  watcher STATE        a StatusNotifierWatcher on the session bus; writes the
                       bus name and object path of each registered item to STATE
  tray STATE props     prints the item's Title, IconName, IconThemePath,
                       Status, label and its menu items (id, label) as JSON
  tray STATE click L   sends a dbusmenu "clicked" Event to the item labelled L
  grab KEY MODS...     another X client holding a key grab (e.g. "space Mod4
                       Shift"); prints "grabbed" once the server has it
  contend KEY MODS...  tries that grab (without Lock or Num Lock) over and over
                       while another client holds it: prints "trying" after the
                       first refusal and "grabbed" once the server grants it
  client TITLE         a bare X client: one window with only WM_NAME and
                       _NET_WM_PID (no WM_CLASS); prints its window id
"""
import ctypes
import json
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def watcher(state_file):
    items = []
    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    loop = GLib.MainLoop()

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (arg,) = params.unpack()
            # Items name either an object path (on the caller's connection)
            # or a bus name (with the standard path).
            service, obj = (sender, arg) if arg.startswith("/") else (arg, "/StatusNotifierItem")
            items.append(service + obj)
            with open(state_file + ".partial", "w") as f:
                json.dump({"service": service, "path": obj}, f)
            os.replace(state_file + ".partial", state_file)
            conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                             "StatusNotifierItemRegistered", GLib.Variant("(s)", (service + obj,)))
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[prop]

    def on_bus(conn, name):
        conn.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                     on_bus, lambda *a: print("watcher ready", flush=True), lambda *a: loop.quit())
    loop.run()


def _item(state_file):
    with open(state_file) as f:
        state = json.load(f)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus, state["service"], state["path"]


def _prop(bus, service, path, iface, name):
    reply = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (iface, name)), GLib.VariantType("(v)"),
                          Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def _menu_items(bus, service, menu_path):
    reply = bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                          GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
    _revision, (_root_id, _props, children) = reply.unpack()
    items = []
    for child in children:
        child_id, props, _ = child
        items.append({"id": child_id, "label": props.get("label", ""),
                      "enabled": props.get("enabled", True), "type": props.get("type", "standard"),
                      "visible": props.get("visible", True)})
    return items


def tray(state_file, action, label=None):
    bus, service, path = _item(state_file)
    iface = "org.kde.StatusNotifierItem"
    menu_path = _prop(bus, service, path, iface, "Menu")
    items = _menu_items(bus, service, menu_path)
    if action == "props":
        print(json.dumps({
            "title": _prop(bus, service, path, iface, "Title"),
            "icon": _prop(bus, service, path, iface, "IconName"),
            "icon_theme_path": _prop(bus, service, path, iface, "IconThemePath"),
            "status": _prop(bus, service, path, iface, "Status"),
            "label": _prop(bus, service, path, iface, "XAyatanaLabel"),
            "items": items,
        }, ensure_ascii=False))
        return
    target = [i for i in items if i["label"] == label]
    if not target:
        sys.exit(f"no tray item labelled {label!r} in {items}")
    bus.call_sync(service, menu_path, "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (target[0]["id"], "clicked", GLib.Variant("s", ""), int(time.time()))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


MASKS = {"Shift": 1, "Lock": 2, "Control": 4, "Mod1": 8, "Mod2": 16, "Mod3": 32, "Mod4": 64, "Mod5": 128}


def _xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                           ctypes.c_int, ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return x


def _key_on_root(key, mods):
    x = _xlib()
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    base = 0
    for m in mods:
        base |= MASKS[m]
    return x, display, x.XDefaultRootWindow(display), x.XKeysymToKeycode(display, x.XStringToKeysym(key.encode())), base


def _hold(message):
    print(message, flush=True)
    while True:
        time.sleep(3600)


def grab(key, *mods):
    x, display, root, keycode, base = _key_on_root(key, mods)
    for extra in (0, MASKS["Lock"], MASKS["Mod2"], MASKS["Lock"] | MASKS["Mod2"]):
        x.XGrabKey(display, keycode, base | extra, root, 0, 1, 1)
    x.XSync(display, 0)
    _hold("grabbed")


def contend(key, *mods):
    x, display, root, keycode, base = _key_on_root(key, mods)
    refused = []
    # Xlib's own handler would end the process at the first BadAccess.
    on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: refused.append(1) or 0)
    x.XSetErrorHandler(on_error)
    said = False
    while True:
        refused.clear()
        x.XGrabKey(display, keycode, base, root, 0, 1, 1)
        x.XSync(display, 0)
        if not refused:
            _hold("grabbed")
        if not said:
            print("trying", flush=True)
            said = True


def client(title):
    x = _xlib()
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
        [ctypes.c_ulong] * 2
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                  ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 100, 100, 300, 200, 0, 0, 0xffffff)
    x.XStoreName(display, window, title.encode("latin-1"))
    pid = ctypes.c_ulong(os.getpid())
    x.XChangeProperty(display, window, x.XInternAtom(display, b"_NET_WM_PID", 0), 6, 32, 0, ctypes.byref(pid), 1)
    x.XMapWindow(display, window)
    x.XSync(display, 0)
    print(window, flush=True)
    event = ctypes.create_string_buffer(192)
    while True:
        x.XNextEvent(display, event)


if __name__ == "__main__":
    command, *args = sys.argv[1:]
    {"watcher": watcher, "tray": tray, "grab": grab, "contend": contend, "client": client}[command](*args)
