#!/usr/bin/python3
"""Ctrl+Enter through XTEST, then SIGKILL to the given processes AFTER_MS later.

  key_then_kill.py AFTER_MS PID...

The clock starts once the X server has handled the key events (a round trip
after them), so 0 means "the moment the server delivered the key". Prints the
milliseconds that actually passed between that moment and the kill.
"""
import ctypes
import os
import signal
import sys
import time

X = ctypes.CDLL("libX11.so.6")
XTST = ctypes.CDLL("libXtst.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XStringToKeysym.restype = ctypes.c_ulong
X.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
XTST.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


def main():
    after_ms, pids = float(sys.argv[1]), [int(p) for p in sys.argv[2:]]
    d = X.XOpenDisplay(None)
    if not d:
        sys.exit("cannot open the display")
    keys = [X.XKeysymToKeycode(d, X.XStringToKeysym(k)) for k in (b"Control_L", b"Return")]
    for k in keys:
        XTST.XTestFakeKeyEvent(d, k, 1, 0)
    for k in reversed(keys):
        XTST.XTestFakeKeyEvent(d, k, 0, 0)
    X.XSync(d, 0)
    delivered = time.monotonic()
    wait = after_ms / 1000.0 - (time.monotonic() - delivered)
    if wait > 0:
        time.sleep(wait)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    print(f"{(time.monotonic() - delivered) * 1000.0:.1f}")


if __name__ == "__main__":
    main()
