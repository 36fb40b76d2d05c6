#!/usr/bin/python3
"""Runs the data-layer benchmark page in WebKitGTK, the desktop host's engine.

Usage (under a display, e.g. xvfb-run): webkit.py URL RUNS
Prints the benchmark's result as one line of JSON.
"""
import json
import sys
import tempfile

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

url, runs = sys.argv[1], int(sys.argv[2])
data_dir = tempfile.mkdtemp(prefix="qlet-bench-webkit-")
manager = WebKit2.WebsiteDataManager(base_data_directory=data_dir, base_cache_directory=data_dir)
context = WebKit2.WebContext.new_with_website_data_manager(manager)
view = WebKit2.WebView.new_with_context(context)
window = Gtk.OffscreenWindow()
window.add(view)
window.show_all()
outcome = {"status": 1}


def finish(text):
    print(text, flush=True)
    outcome["status"] = 0
    Gtk.main_quit()


def on_result(source, result):
    try:
        value = view.evaluate_javascript_finish(result)
        finish(value.to_string())
    except GLib.Error as error:
        print("benchmark failed: " + error.message, file=sys.stderr)
        Gtk.main_quit()


def on_load(_view, event):
    if event == WebKit2.LoadEvent.FINISHED:
        script = "JSON.stringify(runBench(%d))" % runs
        view.evaluate_javascript(script, -1, None, None, None, on_result)


def give_up():
    print("benchmark timed out", file=sys.stderr)
    Gtk.main_quit()


view.connect("load-changed", on_load)
GLib.timeout_add_seconds(240, give_up)
view.load_uri(url)
Gtk.main()
sys.exit(outcome["status"])
