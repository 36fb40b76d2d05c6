#!/usr/bin/python3
"""Capture-shortcut latency under Xvfb: from the X key event to the capture
window being the active window, and to the capture page's editing area
having the focus.

  press_latency.py CAPTURE_WIN OTHER_WIN HOOKS_DIR PRESSES OUT_JSON [--active-only]

Each round activates the other client, blurs the capture page's editor,
sends Super+Shift+Space through XTEST and waits for the window manager to
make the capture window active (a PropertyNotify of _NET_ACTIVE_WINDOW on
the root window, stamped with the server's time). Xvfb stamps events with
CLOCK_MONOTONIC in milliseconds, so that stamp minus the monotonic time
just before the key went out is the first figure. The page records the
wall-clock time of the editor's focusin; minus the wall-clock time before
the key went out, that is the second. A second press hides the window.
With --active-only (a page without an editing area, such as the anchor's
empty page) only the first figure is taken.
"""
import ctypes
import json
import os
import select
import statistics
import subprocess
import sys
import time

X = ctypes.CDLL("libX11.so.6")
XTST = ctypes.CDLL("libXtst.so.6")

PropertyChangeMask = 1 << 22
PropertyNotify = 28


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xproperty", XPropertyEvent), ("pad", ctypes.c_long * 24)]


X.XOpenDisplay.restype = ctypes.c_void_p
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XInternAtom.restype = ctypes.c_ulong
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XStringToKeysym.restype = ctypes.c_ulong
X.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XPending.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
X.XFlush.argtypes = [ctypes.c_void_p]
X.XConnectionNumber.argtypes = [ctypes.c_void_p]
X.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
X.XFree.argtypes = [ctypes.c_void_p]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def monotonic_ms():
    return time.clock_gettime(time.CLOCK_MONOTONIC) * 1000.0


class Desktop:
    def __init__(self):
        self.d = X.XOpenDisplay(None)
        if not self.d:
            sys.exit("cannot open the display")
        self.root = X.XDefaultRootWindow(self.d)
        self.active_atom = X.XInternAtom(self.d, b"_NET_ACTIVE_WINDOW", 0)
        X.XSelectInput(self.d, self.root, PropertyChangeMask)
        self.keys = [X.XKeysymToKeycode(self.d, X.XStringToKeysym(k)) for k in (b"Super_L", b"Shift_L", b"space")]
        X.XFlush(self.d)

    def active(self):
        kind, fmt, n, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        X.XGetWindowProperty(self.d, self.root, self.active_atom, 0, 1, 0, 33, ctypes.byref(kind), ctypes.byref(fmt),
                             ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if data and n.value else 0
        if data:
            X.XFree(data)
        return value

    def drain(self):
        ev = XEvent()
        while X.XPending(self.d):
            X.XNextEvent(self.d, ctypes.byref(ev))

    def press_shortcut(self):
        for k in self.keys:
            XTST.XTestFakeKeyEvent(self.d, k, 1, 0)
        for k in reversed(self.keys):
            XTST.XTestFakeKeyEvent(self.d, k, 0, 0)
        X.XFlush(self.d)

    def wait_active(self, window, limit_s=5.0):
        """Server time of the _NET_ACTIVE_WINDOW change that names `window`."""
        ev = XEvent()
        deadline = time.monotonic() + limit_s
        fd = X.XConnectionNumber(self.d)
        while time.monotonic() < deadline:
            if not X.XPending(self.d):
                select.select([fd], [], [], 0.05)
                continue
            X.XNextEvent(self.d, ctypes.byref(ev))
            if ev.type == PropertyNotify and ev.xproperty.atom == self.active_atom and self.active() == window:
                return ev.xproperty.time
        raise TimeoutError("the window never became active")


def page_eval(hooks, label, body, limit_s=10.0):
    name = f"bench{os.getpid()}{time.monotonic_ns()}"
    path = os.path.join(hooks, f"{name}.{label}.js")
    with open(path + ".partial", "w") as f:
        f.write(body)
    os.replace(path + ".partial", path)
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        for ext in ("out", "err"):
            answer = os.path.join(hooks, f"{name}.{ext}")
            if os.path.exists(answer):
                with open(answer) as f:
                    text = f.read()
                os.remove(answer)
                if ext == "err":
                    raise RuntimeError(text)
                return json.loads(text)
        time.sleep(0.01)
    raise TimeoutError(f"page {label} did not answer")


INSTALL = """
if (!window.__qletBench) {
  window.__qletBench = [];
  document.addEventListener("focusin", (e) => {
    if (e.target && e.target.isContentEditable) window.__qletBench.push(performance.timeOrigin + performance.now());
  }, true);
}
document.activeElement && document.activeElement.blur();
window.__qletBench.length = 0;
return true;
"""

FOCUSED = """
for (let i = 0; i < 100 && window.__qletBench.length === 0; i++) await new Promise((r) => setTimeout(r, 20));
return window.__qletBench.length ? window.__qletBench[0] : null;
"""


def server_ms_since(stamp, since_mono_ms):
    """X stamps are 32-bit milliseconds: compare them modulo 2^32."""
    delta = (stamp - int(since_mono_ms)) % (1 << 32)
    return float(delta - (1 << 32) if delta >= 1 << 31 else delta) - (since_mono_ms % 1)


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p
    lo, hi = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def main():
    capture, other, hooks, presses, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
    with_editor = "--active-only" not in sys.argv[6:]
    desk = Desktop()
    active_ms, focus_ms = [], []
    for _ in range(presses):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(other)], check=True, capture_output=True)
        if with_editor:
            page_eval(hooks, "capture", INSTALL)
        time.sleep(0.05)
        desk.drain()
        sent_mono = monotonic_ms()
        sent_wall = time.time() * 1000.0
        desk.press_shortcut()
        active_at = desk.wait_active(capture)
        focused_at = page_eval(hooks, "capture", FOCUSED) if with_editor else None
        active_ms.append(server_ms_since(active_at, sent_mono))
        if focused_at is not None:
            focus_ms.append(focused_at - sent_wall)
        desk.drain()
        desk.press_shortcut()
        desk.wait_active(other)
    result = {"presses": presses}
    for name, values in (("active_ms", active_ms), ("editor_focused_ms", focus_ms)):
        result[name] = {"n": len(values), "p50": round(statistics.median(values), 1) if values else None,
                        "p95": round(percentile(values, 0.95), 1) if values else None,
                        "max": round(max(values), 1) if values else None,
                        "samples": [round(v, 2) for v in values]}
    with open(out, "w") as f:
        json.dump(result, f, indent=2)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
