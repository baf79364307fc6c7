#!/usr/bin/python3
"""The simulated link: the delay in each direction, the rate cap per
direction (each direction its own, shared by every connection), and many
connections at once, each within a tolerance.

    test_linksim.py PATH/TO/linksim.py"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

LINKSIM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/linksim.py")
DELAY_MS, RATE_MBIT = 20.0, 20.0


def slack(seconds):
    """The upper bound of a time the link should take. The link never beats
    its delay and rate (the lower bounds are tight), but on a busy machine
    the test itself may be slow to run: above, only a link that crawls (a
    rate applied twice, a lost wake-up) fails."""
    return seconds * 3 + 0.5


class Sink(threading.Thread):
    """A server that answers every byte it gets with itself (echo), or, for
    the rate checks, reads and counts (sink) and sends what it is told."""

    def __init__(self):
        super().__init__(daemon=True)
        self.srv = socket.socket()
        self.srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.srv.bind(("127.0.0.1", 0))
        self.srv.listen(64)
        self.port = self.srv.getsockname()[1]

    def run(self):
        while True:
            try:
                c, _ = self.srv.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(c,), daemon=True).start()

    @staticmethod
    def serve(c):
        # First line: "echo", "sink N" (read N bytes, answer "ok") or
        # "send N" (send N bytes).
        f = c.makefile("rb")
        cmd = f.readline().split()
        if cmd[0] == b"echo":
            while True:
                line = f.readline()
                if not line:
                    break
                c.sendall(line)
        elif cmd[0] == b"sink":
            left = int(cmd[1])
            while left > 0:
                d = f.read(min(left, 65536))
                if not d:
                    break
                left -= len(d)
            c.sendall(b"ok\n")
        elif cmd[0] == b"send":
            n = int(cmd[1])
            block = b"x" * 65536
            while n > 0:
                c.sendall(block[: min(n, len(block))])
                n -= min(n, len(block))
        c.close()


class LinkSim(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.sink = Sink()
        cls.sink.start()
        cls.tmp = tempfile.mkdtemp()
        ready = os.path.join(cls.tmp, "ready")
        cls.proc = subprocess.Popen([sys.executable, LINKSIM, "--map", "0:%d" % cls.sink.port,
                                     "--delay-ms", str(DELAY_MS), "--rate-mbit", str(RATE_MBIT),
                                     "--ready-file", ready])
        for _ in range(100):
            if os.path.exists(ready):
                break
            time.sleep(0.05)
        with open(ready) as f:
            cls.port = int(f.read().split()[0])

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait(10)

    def connect(self, first):
        s = socket.create_connection(("127.0.0.1", self.port))
        s.sendall(first)
        return s

    def test_delay_each_way(self):
        s = self.connect(b"echo\n")
        f = s.makefile("rb")
        s.sendall(b"warm\n")
        f.readline()
        times = []
        for i in range(5):
            t = time.monotonic()
            s.sendall(b"ping %d\n" % i)
            self.assertEqual(f.readline(), b"ping %d\n" % i)
            times.append(time.monotonic() - t)
        s.close()
        rtt = sorted(times)[2]
        self.assertGreater(rtt, 2 * DELAY_MS / 1000 * 0.9)
        self.assertLess(rtt, slack(2 * DELAY_MS / 1000))

    def transfer(self, up, n):
        """Seconds to move n bytes up (client to server) or down."""
        if up:
            s = self.connect(b"sink %d\n" % n)
            t = time.monotonic()
            block = b"y" * 65536
            left = n
            while left > 0:
                s.sendall(block[: min(left, len(block))])
                left -= min(left, len(block))
            self.assertEqual(s.makefile("rb").readline(), b"ok\n")
            took = time.monotonic() - t
        else:
            s = self.connect(b"send %d\n" % n)
            t = time.monotonic()
            got = 0
            while got < n:
                d = s.recv(65536)
                if not d:
                    break
                got += len(d)
            self.assertEqual(got, n)
            took = time.monotonic() - t
        s.close()
        return took

    def expected(self, n):
        return n * 8 / (RATE_MBIT * 1e6)

    def test_rate_each_direction(self):
        n = 2_500_000
        for up in (True, False):
            took = self.transfer(up, n)
            want = self.expected(n)
            self.assertGreater(took, want * 0.9, "up" if up else "down")
            self.assertLess(took, slack(want), "up" if up else "down")

    def test_both_directions_at_once_each_get_the_rate(self):
        n = 2_000_000
        took = {}
        ts = [threading.Thread(target=lambda up=up: took.__setitem__(up, self.transfer(up, n))) for up in (True, False)]
        for t in ts:
            t.start()
        for t in ts:
            t.join()
        for up in (True, False):
            self.assertLess(took[up], slack(self.expected(n)))

    def test_many_connections_share_the_link(self):
        k, n = 20, 100_000
        took = []
        lock = threading.Lock()

        def one():
            t = self.transfer(False, n)
            with lock:
                took.append(t)

        start = time.monotonic()
        ts = [threading.Thread(target=one) for _ in range(k)]
        for t in ts:
            t.start()
        for t in ts:
            t.join()
        total = time.monotonic() - start
        self.assertEqual(len(took), k)
        # Together they cannot beat the line; nor should they crawl.
        self.assertGreater(total, self.expected(k * n) * 0.9)
        self.assertLess(total, slack(self.expected(k * n)))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
