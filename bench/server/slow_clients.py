#!/usr/bin/env python3
"""New clients' answer times while slow or kept-alive clients hold connections.

Starts quillet-server on loopback with a temporary data directory and, in
turn, holds open (the figures without them are the anchor of the same run):
  slow     SLOW sockets that each send one header line a second and never
           finish their request;
  kept     KEPT clients on kept-alive connections, each asking
           GET /api/app-version once a second and idle in between.
A socket the service closes (a head past its deadline, a connection idle
too long) is opened again at once. Meanwhile fresh clients ask
GET /api/app-version, each on a new connection, one every --interval s.
Each setting runs --rounds times; printed per setting: the median over the
rounds of p50 and p99, the spread (lowest–highest p99 of the rounds), max,
failures, and the load average before and after.

  bench/server/slow_clients.py [build/quillet-server] [--slow 200] [--kept 300]
                               [--requests 200] [--rounds 3] [--interval 0.05]
Bounded: at most 1000 sockets of each kind and 2000 probes a round, each
probe times out after 10 s; loopback only.
"""
import argparse, multiprocessing, os, shutil, socket, statistics, subprocess, tempfile, time

REQUEST = b"GET /api/app-version HTTP/1.1\r\nHost: 127.0.0.1\r\n"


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
            s.sendall(REQUEST + b"Connection: close\r\n\r\n")
            ok = s.recv(16).startswith(b"HTTP/1.1 200")
    except OSError:
        ok = False
    return (time.monotonic() - t) * 1000, ok


class Holders:
    """COUNT sockets kept busy once a second until closed; one the service
    closes is opened again, as a persistent client would. They run in a
    process of their own, so the probes never wait for them."""

    def __init__(self, port, kind, count):
        self.port, self.kind, self.count = port, kind, count
        self.stop, self.ready = multiprocessing.Event(), multiprocessing.Event()
        self.reopened_count = multiprocessing.Value("i", 0)
        self.proc = multiprocessing.Process(target=self.run, daemon=True)
        self.proc.start()
        self.ready.wait()

    @property
    def reopened(self):
        return self.reopened_count.value

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        s.setblocking(False)
        s.send(REQUEST if self.kind == "slow" else REQUEST + b"\r\n")
        return s

    def tick(self, n):
        for i, s in enumerate(self.socks):
            try:
                while True:
                    if not s.recv(65536):
                        raise ConnectionResetError
                    if self.kind == "slow":
                        raise ConnectionResetError  # answered or refused: start over
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                try:
                    self.socks[i] = self.connect()
                    with self.reopened_count.get_lock():
                        self.reopened_count.value += 1
                except OSError:
                    pass
                continue
            try:
                s.send(b"X-Slow-%d: 1\r\n" % n if self.kind == "slow" else REQUEST + b"\r\n")
            except OSError:
                pass

    def run(self):
        self.socks = [self.connect() for _ in range(self.count)]
        self.ready.set()
        n = 0
        while not self.stop.wait(1.0):
            n += 1
            self.tick(n)
        for s in self.socks:
            s.close()

    def close(self):
        self.stop.set()
        self.proc.join()


def round_(port, kind, count, requests, interval):
    holders = Holders(port, kind, count) if count else None
    if holders:
        time.sleep(1.5)
    times, failures = [], 0
    for _ in range(requests):
        ms, ok = probe(port)
        times.append(ms)
        failures += not ok
        time.sleep(interval)
    reopened = holders.reopened if holders else 0
    if holders:
        holders.close()
    times.sort()
    return dict(reopened=reopened, p50=statistics.median(times),
                p99=times[min(len(times) - 1, int(0.99 * len(times)))], max=times[-1], failures=failures)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default="build/quillet-server")
    ap.add_argument("--slow", type=int, default=200)
    ap.add_argument("--kept", type=int, default=300)
    ap.add_argument("--requests", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--interval", type=float, default=0.05, help="seconds between probes")
    a = ap.parse_args()
    a.slow, a.kept, a.requests = min(a.slow, 1000), min(a.kept, 1000), min(a.requests, 2000)
    proc, port, data = start(a.binary)
    try:
        for kind, count in (("none", 0), ("slow", a.slow), ("kept", a.kept)):
            before = os.getloadavg()[0]
            rs = [round_(port, kind, count, a.requests, a.interval) for _ in range(max(1, a.rounds))]
            p99s = [r["p99"] for r in rs]
            print("%-4s %4d (reopened %4d): p50 %7.1f ms  p99 %7.1f ms  spread %.1f-%.1f ms  max %7.1f ms  "
                  "failures %d  load %.1f-%.1f"
                  % (kind, count, sum(r["reopened"] for r in rs), statistics.median(r["p50"] for r in rs),
                     statistics.median(p99s), min(p99s), max(p99s), max(r["max"] for r in rs),
                     sum(r["failures"] for r in rs), before, os.getloadavg()[0]))
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
