#!/usr/bin/python3
"""A stand-in GlobalShortcuts portal on the session bus, for the desktop tests.

  portal_helper.py serve STATE [refuse]   owns org.freedesktop.portal.Desktop; answers
                                          CreateSession and BindShortcuts through Request
                                          objects (Response 1 for every bind with "refuse"),
                                          writes the bound shortcuts to STATE as JSON
  portal_helper.py press STATE            Activated then Deactivated for the bound shortcut
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
XML = """<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Press"><arg type="s" direction="in"/></method>
    <property name="version" type="u" access="read"/>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  </interface>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>"""


def serve(state_file, refuse=False):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    state = {"sessions": [], "closed": [], "bound": None}

    def save():
        with open(state_file + ".partial", "w") as out:
            json.dump(state, out)
        import os
        os.replace(state_file + ".partial", state_file)

    def respond(conn, sender, token, code, results):
        request = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        # The answer comes after the method's reply, as from a real portal.
        GLib.idle_add(lambda: conn.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                                               GLib.Variant("(ua{sv})", (code, results))) and False)
        return request

    def on_call(conn, sender, path, iface, method, params, invocation):
        if iface == "org.freedesktop.portal.Session" and method == "Close":
            state["closed"].append(path)
            if state["bound"] and state["bound"]["session"] == path:
                state["bound"] = None
            save()
            invocation.return_value(None)
        elif method == "CreateSession":
            options = params.unpack()[0]
            session = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["session_handle_token"])
            state["sessions"].append(session)
            save()
            invocation.return_value(GLib.Variant("(o)", (respond(conn, sender, options["handle_token"], 0,
                                                                 {"session_handle": GLib.Variant("s", session)}),)))
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = params.unpack()
            if refuse:
                invocation.return_value(GLib.Variant("(o)", (respond(conn, sender, options["handle_token"], 1, {}),)))
                return
            bound = [(sid, {"description": GLib.Variant("s", p["description"]),
                            "trigger_description": GLib.Variant("s", "Press " + p["preferred_trigger"])})
                     for sid, p in shortcuts]
            state["bound"] = {"session": session, "sender": sender,
                              "shortcuts": {sid: p["preferred_trigger"] for sid, p in shortcuts}}
            save()
            invocation.return_value(GLib.Variant("(o)", (respond(conn, sender, options["handle_token"], 0,
                                                                 {"shortcuts": GLib.Variant("a(sa{sv})", bound)}),)))
        elif method == "Press":
            bound = state["bound"]
            if not bound:
                invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "nothing bound")
                return
            for signal in ("Activated", "Deactivated"):
                conn.emit_signal(bound["sender"], PATH, IFACE, signal,
                                 GLib.Variant("(osta{sv})", (bound["session"], params.unpack()[0], 0, {})))
            invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        return GLib.Variant("u", 1)

    def on_bus(conn, name):
        for interface in node.interfaces:
            conn.register_object(PATH, interface, on_call, on_get, None)

    def on_name(conn, name):
        save()
        print("ready", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     on_bus, on_name, None)
    GLib.MainLoop().run()


def press(state_file):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.freedesktop.portal.Desktop", PATH, IFACE, "Press", GLib.Variant("(s)", ("capture",)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2], len(sys.argv) > 3 and sys.argv[3] == "refuse")
    elif sys.argv[1] == "press":
        press(sys.argv[2])
