#!/usr/bin/python3
"""A simulated internet link for benchmarks and tests: a TCP proxy on
loopback that delays every byte by a one-way delay in each direction and
lets each direction through at most a given rate (shared by all the
connections crossing the link, as on a real line).

    linksim.py --map LISTEN:TARGET_PORT [--map ...] [--delay-ms 20]
               [--rate-mbit 20] [--host 127.0.0.1] [--ready-file FILE]

LISTEN 0 picks a free port; with --ready-file the chosen ports are written
there, one "LISTEN TARGET" line per map, once the proxy accepts connections.
Runs until killed (SIGTERM or SIGINT)."""
import argparse
import asyncio
import collections
import os
import signal
import sys
import time

READ_SIZE = 16 * 1024
# Bytes a direction of one connection may hold in flight before its reader
# waits: a little more than the bandwidth-delay product of the defaults, as a
# TCP window would allow.
MAX_QUEUED = 512 * 1024


class Direction:
    """One direction of the link: it serialises what crosses it at the rate,
    then every chunk arrives one delay after it was fully sent."""

    def __init__(self, delay_s, rate_bps):
        self.delay = delay_s
        self.rate = rate_bps
        self.free_at = 0.0

    def arrival(self, nbytes):
        now = time.monotonic()
        start = max(now, self.free_at)
        done = start + (nbytes * 8.0 / self.rate if self.rate > 0 else 0.0)
        self.free_at = done
        return done + self.delay


async def pump(reader, writer, direction):
    queue = collections.deque()
    queued = 0
    wake = asyncio.Event()
    room = asyncio.Event()
    room.set()
    eof = False

    async def deliver():
        nonlocal queued
        while True:
            while not queue:
                if eof:
                    try:
                        if writer.can_write_eof():
                            writer.write_eof()
                    except (OSError, RuntimeError):
                        pass
                    return
                wake.clear()
                await wake.wait()
            at, data = queue.popleft()
            wait = at - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            try:
                await writer.drain()
            except (ConnectionError, OSError):
                return
            queued -= len(data)
            if queued < MAX_QUEUED:
                room.set()

    task = asyncio.ensure_future(deliver())
    try:
        while True:
            await room.wait()
            try:
                data = await reader.read(READ_SIZE)
            except (ConnectionError, OSError):
                data = b""
            if not data:
                break
            queue.append((direction.arrival(len(data)), data))
            queued += len(data)
            if queued >= MAX_QUEUED:
                room.clear()
            wake.set()
    finally:
        eof = True
        wake.set()
        await task


async def handle(client_reader, client_writer, host, target, up, down):
    try:
        server_reader, server_writer = await asyncio.open_connection(host, target)
    except OSError:
        client_writer.close()
        return
    # The connection's own handshake crosses the link too: one round trip.
    await asyncio.sleep(up.delay + down.delay)
    try:
        await asyncio.gather(pump(client_reader, server_writer, up), pump(server_reader, client_writer, down))
    finally:
        for w in (client_writer, server_writer):
            try:
                w.close()
            except (OSError, RuntimeError):
                pass


async def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--map", action="append", required=True, help="LISTEN:TARGET_PORT")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--delay-ms", type=float, default=20.0, help="one-way delay in each direction")
    ap.add_argument("--rate-mbit", type=float, default=20.0, help="cap per direction (0: none)")
    ap.add_argument("--ready-file")
    a = ap.parse_args()
    rate = a.rate_mbit * 1e6
    delay = a.delay_ms / 1000.0
    # One link: every mapped service shares its two directions.
    up, down = Direction(delay, rate), Direction(delay, rate)
    servers, lines = [], []
    for m in a.map:
        listen, target = m.split(":")
        target = int(target)
        srv = await asyncio.start_server(
            lambda r, w, t=target: handle(r, w, a.host, t, up, down), a.host, int(listen))
        servers.append(srv)
        lines.append("%d %d" % (srv.sockets[0].getsockname()[1], target))
    if a.ready_file:
        tmp = a.ready_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(tmp, a.ready_file)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    for srv in servers:
        srv.close()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
