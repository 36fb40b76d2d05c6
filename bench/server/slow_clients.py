#!/usr/bin/env python3
"""New clients' answer times while slow sockets hold connections open.

Starts quillet-server on loopback with a temporary data directory, opens
SLOW sockets that each send one header line a second (never finishing their
request), and meanwhile times fresh clients asking GET /api/app-version, each
on a new connection. Prints p50/p99/max, failures and the load average, and
the same figures with no slow sockets as the anchor of this run.

  bench/server/slow_clients.py [build/quillet-server] [--slow 200] [--requests 200]
Bounded: at most --slow sockets (<= 1000) and --requests probes (<= 2000),
each probe times out after 10 s; loopback only.
"""
import argparse, os, shutil, socket, statistics, subprocess, tempfile, threading, time


def start(binary):
    data = tempfile.mkdtemp(prefix="qlet-bench-slow-")
    proc = subprocess.Popen([binary, "--port", "0", "--data", os.path.join(data, "d")],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(proc.stdout.readline().rsplit(":", 1)[1])
    return proc, port, data


def probe(port):
    t = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(b"GET /api/app-version HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            ok = s.recv(16).startswith(b"HTTP/1.1 200")
    except OSError:
        ok = False
    return (time.monotonic() - t) * 1000, ok


def run(port, slow, requests):
    stop = threading.Event()
    socks = []
    for _ in range(slow):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=10)
            s.sendall(b"GET /api/app-version HTTP/1.1\r\n")
            socks.append(s)
        except OSError:
            break

    def drip():
        n = 0
        while not stop.wait(1.0):
            n += 1
            for s in socks:
                try:
                    s.sendall(b"X-Slow-%d: 1\r\n" % n)
                except OSError:
                    pass

    t = threading.Thread(target=drip, daemon=True)
    t.start()
    time.sleep(1.5 if slow else 0)
    times, failures = [], 0
    for _ in range(requests):
        ms, ok = probe(port)
        times.append(ms)
        failures += not ok
    stop.set()
    t.join()
    for s in socks:
        s.close()
    times.sort()
    p99 = times[min(len(times) - 1, int(0.99 * len(times)))]
    return dict(open=len(socks), p50=statistics.median(times), p99=p99, max=times[-1], failures=failures)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default="build/quillet-server")
    ap.add_argument("--slow", type=int, default=200)
    ap.add_argument("--requests", type=int, default=200)
    a = ap.parse_args()
    a.slow, a.requests = min(a.slow, 1000), min(a.requests, 2000)
    proc, port, data = start(a.binary)
    try:
        print("load average %.1f %.1f %.1f" % os.getloadavg())
        for slow in (0, a.slow):
            r = run(port, slow, a.requests)
            print("slow sockets %4d (open %4d): p50 %7.1f ms  p99 %7.1f ms  max %7.1f ms  failures %d"
                  % (slow, r["open"], r["p50"], r["p99"], r["max"], r["failures"]))
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
