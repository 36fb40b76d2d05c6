#!/usr/bin/python3
"""Owns the X CLIPBOARD and serves text/html and plain text at once, as a
browser does after a copy, until it is killed or another client takes the
clipboard. Prints "ready" once it owns the selection.

  clipboard_helper.py [--html TEXT] [--text TEXT] [--html-encoding utf-8|utf-16] [--answer-once | --answers N]

--html-encoding utf-16 offers the HTML as Firefox does on X11: UTF-16LE with
a byte-order mark. --answers N answers the first N requests, prints
"answered" and hangs, still owning the clipboard: no later request is
answered, as none is that reaches an owner while it quits (xclip -loops 1).
--answers 0 answers nothing at all. --answer-once is --answers 1.
"""
import argparse
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

HTML, TEXT = 1, 2
TEXT_TARGETS = ["UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--html")
    parser.add_argument("--text")
    parser.add_argument("--html-encoding", choices=["utf-8", "utf-16"], default="utf-8")
    parser.add_argument("--answers", type=int)
    parser.add_argument("--answer-once", dest="answers", action="store_const", const=1)
    args = parser.parse_args()

    html = None
    if args.html is not None:
        html = args.html.encode("utf-8") if args.html_encoding == "utf-8" else b"\xff\xfe" + args.html.encode("utf-16-le")

    owner = Gtk.Invisible()
    owner.realize()
    clipboard = Gdk.SELECTION_CLIPBOARD
    if not Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME):
        sys.exit("clipboard_helper: cannot own the clipboard")
    if html is not None:
        Gtk.selection_add_target(owner, clipboard, Gdk.atom_intern("text/html", False), HTML)
    if args.text is not None:
        for name in TEXT_TARGETS:
            Gtk.selection_add_target(owner, clipboard, Gdk.atom_intern(name, False), TEXT)

    answered = 0

    def serve(_widget, data, info, _time):
        nonlocal answered
        if info == HTML:
            data.set(Gdk.atom_intern("text/html", False), 8, html)
        else:
            data.set_text(args.text, -1)
        answered += 1
        if answered == args.answers:
            # Before any other event: a request already queued stays unanswered.
            GLib.idle_add(hang, priority=GLib.PRIORITY_HIGH)

    def hang():
        # Runs once GTK has written the answer; no event is read from here on.
        Gdk.Display.get_default().flush()
        print("answered", flush=True)
        signal.pause()

    owner.connect("selection-get", serve)
    owner.connect("selection-clear-event", lambda *_: Gtk.main_quit())
    print("ready", flush=True)
    if args.answers == 0:
        hang()
    Gtk.main()


if __name__ == "__main__":
    main()
